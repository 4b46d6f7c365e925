# The UltraScale, UltraScale+ and Versal transceiver wizard of the debug
# core; generate_ip.tcl sets zri_gt_name and src_path.
create_ip -name gtwizard_ultrascale -vendor xilinx.com -library ip -version 1.7 -module_name $zri_gt_name -dir $src_path
if {[catch {set_property -dict [list \
        CONFIG.TX_PLL_TYPE {<TX_PLL_TYPE>} \
        CONFIG.TX_LINE_RATE {<TX_LINE_RATE>} \
        CONFIG.TX_REFCLK_FREQUENCY {<TX_REFCLK_FREQUENCY>} \
        CONFIG.TX_USER_DATA_WIDTH {<TX_USER_DATA_WIDTH>} \
        CONFIG.TX_INT_DATA_WIDTH {<TX_INT_DATA_WIDTH>} \
        CONFIG.RX_PLL_TYPE {<RX_PLL_TYPE>} \
        CONFIG.RX_LINE_RATE {<RX_LINE_RATE>} \
        CONFIG.RX_REFCLK_FREQUENCY {<RX_REFCLK_FREQUENCY>} \
        CONFIG.RX_USER_DATA_WIDTH {<RX_USER_DATA_WIDTH>} \
        CONFIG.RX_INT_DATA_WIDTH {<RX_INT_DATA_WIDTH>} \
        CONFIG.RX_JTOL_FC {<RX_JTOL_FC>} \
        CONFIG.RX_COMMA_SHOW_REALIGN_ENABLE {false} \
        CONFIG.ENABLE_OPTIONAL_PORTS {rxpd_in rxpolarity_in txdiffctrl_in} \
        CONFIG.CHANNEL_ENABLE {<CHANNEL_ENABLE>} \
        CONFIG.TX_MASTER_CHANNEL {<TX_MASTER_CHANNEL>} \
        CONFIG.RX_MASTER_CHANNEL {<RX_MASTER_CHANNEL>} \
        CONFIG.RX_REFCLK_SOURCE {<RX_REFCLK_SOURCE>} \
        CONFIG.TX_REFCLK_SOURCE {<TX_REFCLK_SOURCE>} \
        CONFIG.LOCATE_COMMON {CORE} \
        CONFIG.LOCATE_RX_USER_CLOCKING {EXAMPLE_DESIGN} \
        CONFIG.LOCATE_TX_USER_CLOCKING {EXAMPLE_DESIGN} \
        CONFIG.LOCATE_RESET_CONTROLLER {CORE} \
        CONFIG.TXPROGDIV_FREQ_SOURCE {<TXPROGDIV_FREQ_SOURCE>} \
        CONFIG.TXPROGDIV_FREQ_VAL {<TXPROGDIV_FREQ_VAL>} \
        CONFIG.FREERUN_FREQUENCY {<FREERUN_FREQUENCY>} \
        CONFIG.RX_PPM_OFFSET {100} \
        CONFIG.GT_TYPE {<GT_TYPE>} \
        CONFIG.INS_LOSS_NYQ {<INS_LOSS_NYQ>} \
        CONFIG.RX_EQ_MODE {<RX_EQ_MODE>} \
    ] [get_ips $zri_gt_name]} message]} {
    return -code error $message
}
generate_target all [get_files [list $src_path/$zri_gt_name/$zri_gt_name.xci]]
return 0
