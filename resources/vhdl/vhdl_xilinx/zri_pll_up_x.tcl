# The cross-trigger PLL of the debug core (7-series and UltraScale).
create_ip -name clk_wiz -vendor xilinx.com -library ip -module_name zri_pll -dir $src_path
set_property -dict [list CONFIG.PRIM_IN_FREQ {<CLK_IN_FREQ>} CONFIG.CLKOUT1_REQUESTED_OUT_FREQ {<CLK_IN_FREQ>} \
                        CONFIG.PLL_FREQ_RANGE {<PLL_FREQ_RANGE>} CONFIG.PRIMITIVE {PLL}] [get_ips zri_pll]
generate_target all [get_files [list $src_path/zri_pll/zri_pll.xci]]
return 0
