# The VIO that sets the TX swing of the link's transceivers at run time.
create_ip -name vio -vendor xilinx.com -library ip -version $vio_ip_version -module_name vio_txdiffctrl -dir $src_path
set_property -dict [list CONFIG.C_PROBE_OUT4_WIDTH {5} CONFIG.C_PROBE_OUT3_WIDTH {5} CONFIG.C_PROBE_OUT2_WIDTH {5} \
                        CONFIG.C_PROBE_OUT1_WIDTH {5} CONFIG.C_PROBE_OUT0_WIDTH {1} CONFIG.C_NUM_PROBE_OUT {5} \
                        CONFIG.C_EN_PROBE_IN_ACTIVITY {0} CONFIG.C_NUM_PROBE_IN {0}] [get_ips vio_txdiffctrl]
generate_target all [get_files [list $src_path/vio_txdiffctrl/vio_txdiffctrl.xci]]
return 0
