# Transceiver user clocks of the Versal debug IP (periods in ns).
# Generated from versal/zri1_gtusrclk_x.xdc.
create_clock -period <txusrclk> -name zri_gt_txusrclk [get_pins -hierarchical -filter {NAME =~ *i_zri_top_gt*/gt_txusrclk_out}]
create_clock -period <rxusrclk> -name zri_gt_rxusrclk [get_pins -hierarchical -filter {NAME =~ *i_zri_top_gt*/gt_rxusrclk_out}]
