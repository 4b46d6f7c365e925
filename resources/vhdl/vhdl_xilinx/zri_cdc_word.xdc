# Scoped to zri_cdc_word (SCOPED_TO_REF): the Gray-coded pointers cross
# between the write and read clocks; their bits must arrive within one
# period of the faster clock, and the words they point to are stable by then.
set_max_delay -datapath_only -from [get_cells {wr_gray_reg[*]}] -to [get_cells {wr_gray_r1_reg[*]}] 2.000
set_max_delay -datapath_only -from [get_cells {rd_gray_reg[*]}] -to [get_cells {rd_gray_w1_reg[*]}] 2.000
set_false_path -from [get_cells {memory_reg*}] -to [get_clocks -of_objects [get_ports rd_clk]]
