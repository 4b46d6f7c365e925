# Scoped to zri_capture_unit (SCOPED_TO_REF): values that stand still while
# the other clock domain reads them (the loaded configuration until its
# apply, the held capture until it is read out) need no timing between the
# domains.
set_false_path -from [get_cells {cfg_load_reg[*]}] -to [get_cells {cfg_active_reg[*]}]
set_false_path -from [get_cells {pretrigger_reg[*] length_reg[*]}]
set_false_path -from [get_cells {trig_addr_reg[*] capture_pre_reg[*] capture_len_reg[*] time_trigger_reg[*] lost_reg[*] group_sel_reg[*]}]
