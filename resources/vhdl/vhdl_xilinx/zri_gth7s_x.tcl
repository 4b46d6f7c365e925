# The 7-series GTH transceiver wizard of the debug core; generate_ip.tcl
# sets zri_gt_name, zri_gt_ip_version, zri_gt_txonly and src_path.
set xci $src_path/$zri_gt_name/$zri_gt_name.xci
set existed [file exists $xci]
if {[llength [get_ips -quiet $zri_gt_name]] == 1} {
    export_ip_user_files -of_objects [get_files [list $xci]] -no_script -reset -force -quiet
    remove_files [list $xci]
}
if {$existed} {
    file delete -force $src_path/$zri_gt_name
}
create_ip -name gtwizard -vendor xilinx.com -library ip -version $zri_gt_ip_version -module_name $zri_gt_name -dir $src_path
if {$zri_gt_txonly} {
    set_property -dict [list \
            CONFIG.gt0_usesharedlogic {0} \
            CONFIG.gt0_val_no_rx {true} \
            CONFIG.identical_val_no_rx {true} \
            CONFIG.gt0_val_cpll_refclk_div {<CPLL_REFCLK_DIV>} \
            CONFIG.gt0_val_cpll_fbdiv {<CPLL_FBDIV>} \
            CONFIG.gt0_val_cpll_fbdiv_45 {<CPLL_FBDIV_45>} \
            CONFIG.gt0_val_cpll_txout_div {<TX_OUT_DIV>} \
            CONFIG.gt0_val_decoding {None} \
            CONFIG.gt0_val_drp_clock {<FREERUN_FREQUENCY>} \
            CONFIG.gt0_val_encoding {None} \
            CONFIG.gt0_val_txdiffctrl {true} \
            CONFIG.gt0_val_port_loopback {false} \
            CONFIG.gt0_val_prbs_detector {false} \
            CONFIG.gt0_val_port_txprbssel {false} \
            CONFIG.gt0_val_port_txprbsforceerr {false} \
            CONFIG.prbs_gen_check {false} \
            CONFIG.gt0_val_qpll_refclk_div {<QPLL_REFCLK_DIV>} \
            CONFIG.gt0_val_qpll_fbdiv {<QPLL_FB_DIV>} \
            CONFIG.gt_val_extended_timeout {true} \
            CONFIG.advanced_clocking {false} \
            CONFIG.gt0_val_txbuf_en {true} \
            CONFIG.gt0_val_tx_buffer_bypass_mode {Auto} \
            CONFIG.gt0_val_tx_data_width {<TX_USER_DATA_WIDTH>} \
            CONFIG.gt0_val_tx_int_datawidth {32} \
            CONFIG.gt0_val_tx_line_rate {<TX_LINE_RATE>} \
            CONFIG.identical_val_tx_line_rate {<TX_LINE_RATE>} \
            CONFIG.gt0_val_tx_reference_clock {<TX_REFCLK_FREQUENCY>} \
            CONFIG.identical_val_tx_reference_clock {<TX_REFCLK_FREQUENCY>} \
            CONFIG.gt_val_tx_pll {<TX_PLL_TYPE>} \
            CONFIG.gt0_val_tx_refclk {REFCLK0_Q0} \
            CONFIG.gt0_val_clk_cor_seq_1_1 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_1_2 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_1_3 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_1_4 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_1 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_2 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_3 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_4 {00000000} \
        ] [get_ips $zri_gt_name]
} else {
    set_property -dict [list \
            CONFIG.gt0_usesharedlogic {0} \
            CONFIG.gt0_val_cpll_refclk_div {<CPLL_REFCLK_DIV>} \
            CONFIG.gt0_val_cpll_fbdiv {<CPLL_FBDIV>} \
            CONFIG.gt0_val_cpll_fbdiv_45 {<CPLL_FBDIV_45>} \
            CONFIG.gt0_val_cpll_rxout_div {<RX_OUT_DIV>} \
            CONFIG.gt0_val_cpll_txout_div {<TX_OUT_DIV>} \
            CONFIG.gt0_val_decoding {None} \
            CONFIG.gt0_val_dfe_mode {<RX_EQ_MODE>} \
            CONFIG.gt0_val_drp_clock {<FREERUN_FREQUENCY>} \
            CONFIG.gt0_val_encoding {None} \
            CONFIG.gt0_val_port_rxpolarity {true} \
            CONFIG.gt0_val_port_rxpowerdown {true} \
            CONFIG.gt0_val_port_rxslide {true} \
            CONFIG.gt0_val_txdiffctrl {true} \
            CONFIG.gt0_val_port_loopback {false} \
            CONFIG.gt0_val_prbs_detector {false} \
            CONFIG.gt0_val_port_txprbssel {false} \
            CONFIG.gt0_val_port_txprbsforceerr {false} \
            CONFIG.prbs_gen_check {false} \
            CONFIG.gt0_val_qpll_refclk_div {<QPLL_REFCLK_DIV>} \
            CONFIG.gt0_val_qpll_fbdiv {<QPLL_FB_DIV>} \
            CONFIG.gt_val_extended_timeout {true} \
            CONFIG.advanced_clocking {false} \
            CONFIG.gt0_val_rx_refclk {REFCLK0_Q0} \
            CONFIG.gt0_val_rx_buffer_bypass_mode {Auto} \
            CONFIG.gt0_val_rx_data_width {<RX_USER_DATA_WIDTH>} \
            CONFIG.gt0_val_rx_int_datawidth {32} \
            CONFIG.gt0_val_rxusrclk {RXOUTCLK} \
            CONFIG.gt0_val_rxbuf_en {true} \
            CONFIG.gt0_val_rx_line_rate {<RX_LINE_RATE>} \
            CONFIG.identical_val_rx_line_rate {<RX_LINE_RATE>} \
            CONFIG.gt0_val_rx_reference_clock {<RX_REFCLK_FREQUENCY>} \
            CONFIG.identical_val_rx_reference_clock {<RX_REFCLK_FREQUENCY>} \
            CONFIG.gt0_val_rx_termination_voltage {Programmable} \
            CONFIG.gt0_val_rx_cm_trim {800} \
            CONFIG.gt0_val_align_comma_word {Four_Byte_Boundaries} \
            CONFIG.gt0_val_align_comma_double {true} \
            CONFIG.gt0_val_comma_preset {User_defined} \
            CONFIG.gt0_val_dec_mcomma_detect {true} \
            CONFIG.gt0_val_dec_pcomma_detect {true} \
            CONFIG.gt0_val_rxcomma_deten {true} \
            CONFIG.gt0_val_rxslide_mode {PCS} \
            CONFIG.gt0_val_txbuf_en {true} \
            CONFIG.gt0_val_tx_buffer_bypass_mode {Auto} \
            CONFIG.gt0_val_tx_data_width {<TX_USER_DATA_WIDTH>} \
            CONFIG.gt0_val_tx_int_datawidth {32} \
            CONFIG.gt0_val_tx_line_rate {<TX_LINE_RATE>} \
            CONFIG.identical_val_tx_line_rate {<TX_LINE_RATE>} \
            CONFIG.gt0_val_tx_reference_clock {<TX_REFCLK_FREQUENCY>} \
            CONFIG.identical_val_tx_reference_clock {<TX_REFCLK_FREQUENCY>} \
            CONFIG.gt_val_rx_pll {<RX_PLL_TYPE>} \
            CONFIG.gt_val_tx_pll {<TX_PLL_TYPE>} \
            CONFIG.gt0_val_tx_refclk {REFCLK0_Q0} \
            CONFIG.gt0_val_clk_cor_seq_1_1 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_1_2 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_1_3 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_1_4 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_1 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_2 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_3 {00000000} \
            CONFIG.gt0_val_clk_cor_seq_2_4 {00000000} \
        ] [get_ips $zri_gt_name]
}
generate_target {all} [get_files [list $xci]]
return 0
