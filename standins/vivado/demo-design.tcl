# The stand-in Vivado's demonstration design: a counter that drives four
# LEDs from a 100 MHz clock, synthesized and not yet placed (its
# implementation run impl_1 places it). The counter's registers take their
# next value from four LUTs (the nets u_counter/p_0_in[3..0]), which an ECO
# may probe instead of the count itself. The format is told in
# lib/design.tcl; tests write their own files.
version 2022.2
separator /
designs {
    {NAME synth_1 TOP top PART xc7a35tcpg236-1}
}
cells {
    {NAME clk_IBUF_inst REF_NAME IBUF PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME clk_IBUF_BUFG_inst REF_NAME BUFG PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME u_counter REF_NAME counter PRIMITIVE_LEVEL NON_PRIMITIVE IS_PRIMITIVE 0}
    {NAME {u_counter/cnt_reg[0]} REF_NAME FDRE PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME {u_counter/cnt_reg[1]} REF_NAME FDRE PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME {u_counter/cnt_reg[2]} REF_NAME FDRE PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME {u_counter/cnt_reg[3]} REF_NAME FDRE PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME {u_counter/cnt[0]_i_1} REF_NAME LUT1 PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME {u_counter/cnt[1]_i_1} REF_NAME LUT2 PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME {u_counter/cnt[2]_i_1} REF_NAME LUT3 PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME {u_counter/cnt[3]_i_1} REF_NAME LUT4 PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
}
nets {
    {NAME clk TYPE SIGNAL DRIVER_COUNT 1}
    {NAME clk_IBUF TYPE SIGNAL DRIVER_COUNT 1}
    {NAME clk_IBUF_BUFG TYPE GLOBAL_CLOCK DRIVER_COUNT 1}
    {NAME {u_counter/cnt[0]} TYPE SIGNAL DRIVER_COUNT 1}
    {NAME {u_counter/cnt[1]} TYPE SIGNAL DRIVER_COUNT 1}
    {NAME {u_counter/cnt[2]} TYPE SIGNAL DRIVER_COUNT 1}
    {NAME {u_counter/cnt[3]} TYPE SIGNAL DRIVER_COUNT 1}
    {NAME {u_counter/p_0_in[0]} TYPE SIGNAL DRIVER_COUNT 1}
    {NAME {u_counter/p_0_in[1]} TYPE SIGNAL DRIVER_COUNT 1}
    {NAME {u_counter/p_0_in[2]} TYPE SIGNAL DRIVER_COUNT 1}
    {NAME {u_counter/p_0_in[3]} TYPE SIGNAL DRIVER_COUNT 1}
}
pins {
    {NAME clk_IBUF_inst/I CELL clk_IBUF_inst NET clk DIRECTION IN}
    {NAME clk_IBUF_inst/O CELL clk_IBUF_inst NET clk_IBUF DIRECTION OUT}
    {NAME clk_IBUF_BUFG_inst/I CELL clk_IBUF_BUFG_inst NET clk_IBUF DIRECTION IN}
    {NAME clk_IBUF_BUFG_inst/O CELL clk_IBUF_BUFG_inst NET clk_IBUF_BUFG DIRECTION OUT}
    {NAME u_counter/clk CELL u_counter NET clk_IBUF_BUFG DIRECTION IN}
    {NAME {u_counter/cnt_reg[0]/Q} CELL {u_counter/cnt_reg[0]} NET {u_counter/cnt[0]} DIRECTION OUT}
    {NAME {u_counter/cnt_reg[1]/Q} CELL {u_counter/cnt_reg[1]} NET {u_counter/cnt[1]} DIRECTION OUT}
    {NAME {u_counter/cnt_reg[2]/Q} CELL {u_counter/cnt_reg[2]} NET {u_counter/cnt[2]} DIRECTION OUT}
    {NAME {u_counter/cnt_reg[3]/Q} CELL {u_counter/cnt_reg[3]} NET {u_counter/cnt[3]} DIRECTION OUT}
    {NAME {u_counter/cnt_reg[0]/D} CELL {u_counter/cnt_reg[0]} NET {u_counter/p_0_in[0]} DIRECTION IN}
    {NAME {u_counter/cnt_reg[1]/D} CELL {u_counter/cnt_reg[1]} NET {u_counter/p_0_in[1]} DIRECTION IN}
    {NAME {u_counter/cnt_reg[2]/D} CELL {u_counter/cnt_reg[2]} NET {u_counter/p_0_in[2]} DIRECTION IN}
    {NAME {u_counter/cnt_reg[3]/D} CELL {u_counter/cnt_reg[3]} NET {u_counter/p_0_in[3]} DIRECTION IN}
    {NAME {u_counter/cnt[0]_i_1/I0} CELL {u_counter/cnt[0]_i_1} NET {u_counter/cnt[0]} DIRECTION IN}
    {NAME {u_counter/cnt[0]_i_1/O} CELL {u_counter/cnt[0]_i_1} NET {u_counter/p_0_in[0]} DIRECTION OUT}
    {NAME {u_counter/cnt[1]_i_1/I0} CELL {u_counter/cnt[1]_i_1} NET {u_counter/cnt[0]} DIRECTION IN}
    {NAME {u_counter/cnt[1]_i_1/I1} CELL {u_counter/cnt[1]_i_1} NET {u_counter/cnt[1]} DIRECTION IN}
    {NAME {u_counter/cnt[1]_i_1/O} CELL {u_counter/cnt[1]_i_1} NET {u_counter/p_0_in[1]} DIRECTION OUT}
    {NAME {u_counter/cnt[2]_i_1/I0} CELL {u_counter/cnt[2]_i_1} NET {u_counter/cnt[0]} DIRECTION IN}
    {NAME {u_counter/cnt[2]_i_1/I1} CELL {u_counter/cnt[2]_i_1} NET {u_counter/cnt[1]} DIRECTION IN}
    {NAME {u_counter/cnt[2]_i_1/I2} CELL {u_counter/cnt[2]_i_1} NET {u_counter/cnt[2]} DIRECTION IN}
    {NAME {u_counter/cnt[2]_i_1/O} CELL {u_counter/cnt[2]_i_1} NET {u_counter/p_0_in[2]} DIRECTION OUT}
    {NAME {u_counter/cnt[3]_i_1/I0} CELL {u_counter/cnt[3]_i_1} NET {u_counter/cnt[0]} DIRECTION IN}
    {NAME {u_counter/cnt[3]_i_1/I1} CELL {u_counter/cnt[3]_i_1} NET {u_counter/cnt[1]} DIRECTION IN}
    {NAME {u_counter/cnt[3]_i_1/I2} CELL {u_counter/cnt[3]_i_1} NET {u_counter/cnt[2]} DIRECTION IN}
    {NAME {u_counter/cnt[3]_i_1/I3} CELL {u_counter/cnt[3]_i_1} NET {u_counter/cnt[3]} DIRECTION IN}
    {NAME {u_counter/cnt[3]_i_1/O} CELL {u_counter/cnt[3]_i_1} NET {u_counter/p_0_in[3]} DIRECTION OUT}
}
ports {
    {NAME clk DIRECTION IN NET clk PACKAGE_PIN W5 IOSTANDARD LVCMOS33}
    {NAME {led[0]} DIRECTION OUT PACKAGE_PIN U16 IOSTANDARD LVCMOS33}
    {NAME {led[1]} DIRECTION OUT PACKAGE_PIN E19 IOSTANDARD LVCMOS33}
    {NAME {led[2]} DIRECTION OUT PACKAGE_PIN U19 IOSTANDARD LVCMOS33}
    {NAME {led[3]} DIRECTION OUT PACKAGE_PIN V19 IOSTANDARD LVCMOS33}
}
package_pins {
    {NAME W5 BANK 34}
    {NAME U16 BANK 14}
    {NAME E19 BANK 16}
    {NAME U19 BANK 14}
    {NAME V19 BANK 14}
}
clocks {
    {NAME sys_clk PERIOD 10.000 SOURCE_PINS clk}
}
runs {
    {NAME synth_1 STATUS {synth_design Complete!} PROGRESS 100%}
    {NAME impl_1 STATUS {Not started} PROGRESS 0% IS_IMPLEMENTATION 1}
}
