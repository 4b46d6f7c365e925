# Builds the block design <top>_gt_link of the Versal transceiver link of a
# Zarnith IP wrapper: a transceiver bridge (gt_bridge_ip) on a transceiver
# quad (gt_quad_base) with its user clock buffers, and the HDL wrapper that
# <top>_gt_wrapper instantiates. Written by the Kernwell wrapper generation;
# sourced by project_mode_add_files.tcl or non_project_mode_read_files.tcl
# from the same folder. Returns 0, -10 for a Vivado older than 2023.2, -1 to
# -3 for a block design already there without overwrite, 3 for missing IPs.

# --- Parameters ---------------------------------------------------------------
set top_name <InstanceName>
set overwrite <overwrite>
set part <PART>
set gt_type <GT_TYPE>
set used_channels <USED_CHANNELS>
set rx_channel_index <RX_CHANNEL_INDEX>
set channels [llength $used_channels]

set tx_line_rate <TX_LINE_RATE>
set tx_refclk_frequency <TX_REFCLK_FREQUENCY>
set tx_user_data_width <TX_USER_DATA_WIDTH>
set tx_int_data_width <TX_INT_DATA_WIDTH>
set rx_line_rate <RX_LINE_RATE>
set rx_refclk_frequency <RX_REFCLK_FREQUENCY>
set rx_user_data_width <RX_USER_DATA_WIDTH>
set rx_int_data_width <RX_INT_DATA_WIDTH>
set ins_loss_nyq <INS_LOSS_NYQ>
set apb_frequency <FREERUN_FREQUENCY>

set script_dir [file normalize [file dirname [info script]]]
set design_name ${top_name}_gt_link

# The whole script runs in a procedure so that its early returns give the
# caller a result code.
proc zarnith_generate_gt_link_bd {} {
    foreach name {top_name overwrite part gt_type used_channels rx_channel_index channels tx_line_rate
                  tx_refclk_frequency tx_user_data_width tx_int_data_width rx_line_rate rx_refclk_frequency
                  rx_user_data_width rx_int_data_width ins_loss_nyq apb_frequency script_dir design_name} {
        upvar #0 $name $name
    }
    set overwrite_hint "ZARNITH::INFO: To automatically overwrite existing files, enable the OVERWRITE mode in the Zarnith Kernwell application."

    # --- Derived values -------------------------------------------------------
    set refclk_mhz [format %.12f $tx_refclk_frequency]
    set refclk_text [string trimright [string trimright [format %.6f $tx_refclk_frequency] 0] .]
    if {$gt_type eq "GTM"} {
        set bridge_width 256
        set tx_outclk TXPROGDIVCLK
        set rx_outclk RXPROGDIVCLK
        set rxrecclk_enable false
        set rx_termination VCOM_VREF
    } else {
        set bridge_width 128
        set tx_outclk TXOUTCLKPMA
        set rx_outclk RXOUTCLKPMA
        set rxrecclk_enable true
        set rx_termination PROGRAMMABLE
    }
    set tx_progdiv [format %.3f [expr {$tx_line_rate * 1000.0 / $tx_user_data_width}]]
    set rx_progdiv [format %.3f [expr {$rx_line_rate * 1000.0 / $rx_user_data_width}]]
    set rx_jtol_fc [expr {$rx_line_rate / 12.5 * 7.4985003}]
    if {$rx_jtol_fc > 10} {
        set rx_jtol_fc 10
    }
    set rx_jtol_fc [format %.7f $rx_jtol_fc]
    set apb_hz [expr {wide($apb_frequency * 1000000)}]
    set refclk_hz [expr {wide($tx_refclk_frequency * 1000000)}]

    # --- Vivado version -------------------------------------------------------
    set version [string range [version -short] 0 5]
    if {[package vcompare $version 2023.2] < 0} {
        puts "ZARNITH::ERROR: Vivado $version is too old to build the transceiver link; 2023.2 or later is required."
        return -10
    }
    if {[package vcompare $version 2024.2] < 0} {
        puts "ZARNITH::WARNING: Vivado $version is not officially supported; the transceiver link is made for 2024.2."
    }

    # --- Project --------------------------------------------------------------
    if {[catch {current_project}]} {
        set number 1
        while {[file exists [file join $script_dir project_$number]]} {
            incr number
        }
        set project_name project_$number
        puts "ZARNITH::INFO: No project found. A local project is created to generate the block design ($script_dir/${project_name}/${project_name}.xpr)."
        create_project $project_name [file join $script_dir $project_name] -part $part
        set_property target_language VHDL [current_project]
    }
    if {[string equal -nocase [get_property TARGET_LANGUAGE [current_project]] Verilog]} {
        set hdl_ext v
    } else {
        set hdl_ext vhd
    }

    # --- An earlier block design of the same name -----------------------------
    if {[llength [get_bd_designs -quiet $design_name]] != 0} {
        if {!$overwrite} {
            puts "ZARNITH::ERROR: The block design $design_name already exists."
            puts $overwrite_hint
            return -1
        }
        puts "ZARNITH::WARNING: The block design $design_name is replaced."
        close_bd_design -quiet [get_bd_designs $design_name]
        remove_files -quiet [get_files -quiet ${design_name}_wrapper.*]
    }
    set bd_files [get_files -quiet ${design_name}.bd]
    if {[llength $bd_files] != 0} {
        if {!$overwrite} {
            puts "ZARNITH::ERROR: The block design file ${design_name}.bd is already in the project."
            puts $overwrite_hint
            return -2
        }
        remove_files $bd_files
    }
    set design_dir [file join $script_dir $design_name]
    if {[file exists $design_dir]} {
        if {!$overwrite} {
            puts "ZARNITH::ERROR: The folder $design_dir already exists."
            puts $overwrite_hint
            return -3
        }
        file delete -force -- $design_dir
    }
    create_bd_design -dir $script_dir $design_name
    current_bd_design $design_name

    # --- Catalogue IPs ---------------------------------------------------------
    set missing {}
    foreach vlnv {xilinx.com:ip:gt_bridge_ip:1.1 xilinx.com:ip:gt_quad_base:1.1 xilinx.com:ip:bufg_gt:1.0
                  xilinx.com:ip:util_reduced_logic:2.0 xilinx.com:ip:xlconcat:2.1} {
        if {[llength [get_ipdefs -all $vlnv]] == 0} {
            lappend missing $vlnv
        }
    }
    if {[llength $missing] != 0} {
        puts "ZARNITH::ERROR: These IPs are not in the catalogue: [join $missing {, }]"
        return 3
    }

    # --- Ports -----------------------------------------------------------------
    create_bd_intf_port -mode Master -vlnv xilinx.com:interface:gt_rtl:1.0 GT_Serial
    create_bd_port -dir I -type clk -freq_hz $apb_hz apb3clk_quad
    create_bd_port -dir I -type clk -freq_hz $apb_hz apb3clk_gt_bridge_ip_0
    create_bd_port -dir I -type clk -freq_hz $refclk_hz GT_REFCLK0
    create_bd_port -dir I -type rst gt_reset_gt_bridge_ip_0
    create_bd_port -dir I -from 3 -to 0 rate_sel_gt_bridge_ip_0
    foreach name {reset_rx_pll_and_datapath_in reset_rx_datapath_in reset_tx_pll_and_datapath_in reset_tx_datapath_in} {
        create_bd_port -dir I $name
    }
    foreach name {link_status txusrclk rxusrclk rpll_lock lcpll_lock tx_resetdone_out rx_resetdone_out} {
        create_bd_port -dir O ${name}_gt_bridge_ip_0
    }
    for {set i 0} {$i < $channels} {incr i} {
        create_bd_port -dir O -from [expr {$bridge_width - 1}] -to 0 ch${i}_rxdata_ext
        create_bd_port -dir I -from [expr {$bridge_width - 1}] -to 0 ch${i}_txdata_ext
        create_bd_port -dir I -from 4 -to 0 ch${i}_txdiffctrl_ext
        create_bd_port -dir I -from 1 -to 0 ch${i}_rxpd_ext
        create_bd_port -dir I ch${i}_rxpolarity_ext
    }

    # --- Cells -----------------------------------------------------------------
    set lane_settings [list \
        RX_LINE_RATE $rx_line_rate TX_LINE_RATE $tx_line_rate \
        RX_REFCLK_FREQUENCY $refclk_mhz TX_REFCLK_FREQUENCY $refclk_mhz \
        RX_REFCLK_SOURCE R0 TX_REFCLK_SOURCE R0 RX_PLL_TYPE LCPLL TX_PLL_TYPE LCPLL \
        RX_DATA_DECODING RAW TX_DATA_ENCODING RAW RX_FRACN_ENABLED false TX_FRACN_ENABLED false \
        RX_USER_DATA_WIDTH $rx_user_data_width TX_USER_DATA_WIDTH $tx_user_data_width \
        RX_INT_DATA_WIDTH $rx_int_data_width TX_INT_DATA_WIDTH $tx_int_data_width \
        RX_BUFFER_MODE 1 TX_BUFFER_MODE 1 TX_BUFFER_BYPASS_MODE Fast_Sync RX_BUFFER_BYPASS_MODE Fast_Sync \
        RX_OUTCLK_SOURCE $rx_outclk TX_OUTCLK_SOURCE $tx_outclk \
        RXPROGDIV_FREQ_ENABLE true RXPROGDIV_FREQ_VAL $rx_progdiv \
        TXPROGDIV_FREQ_ENABLE true TXPROGDIV_FREQ_VAL $tx_progdiv \
        RXRECCLK_FREQ_ENABLE $rxrecclk_enable RXRECCLK_FREQ_VAL $rx_progdiv \
        TX_DIFF_SWING_EMPH_MODE CUSTOM RX_COUPLING AC RX_EQ_MODE AUTO RX_INS_LOSS_NYQ $ins_loss_nyq \
        RX_TERMINATION $rx_termination RX_TERMINATION_PROG_VALUE 800 RX_PPM_OFFSET 100 \
        RX_JTOL_FC $rx_jtol_fc RX_JTOL_LF_SLOPE -20 TX_64B66B_SCRAMBLER false RX_64B66B_DESCRAMBLER false \
        RX_COMMA_PRESET NONE RX_COMMA_ALIGN_WORD 1 RX_CB_NUM_SEQ 0 RX_CC_NUM_SEQ 0]

    set bridge [create_bd_cell -type ip -vlnv xilinx.com:ip:gt_bridge_ip:1.1 gt_bridge_ip_0]
    set bridge_config [list CONFIG.BYPASS_MODE true CONFIG.IP_GT_DIRECTION DUPLEX CONFIG.IP_PRESET None \
                           CONFIG.IP_NO_OF_LANES $channels CONFIG.IP_LR0_SETTINGS $lane_settings]
    set_property -dict $bridge_config $bridge

    set quad [create_bd_cell -type ip -vlnv xilinx.com:ip:gt_quad_base:1.1 gt_quad_base]
    set lane_sel {}
    set port_dict {}
    for {set lane 0} {$lane < 4} {incr lane} {
        if {[lsearch -exact $used_channels $lane] >= 0} {
            lappend lane_sel PROT0
            lappend port_dict RX$lane [list PROT0 RX$lane] TX$lane [list PROT0 TX$lane]
        } else {
            lappend lane_sel unconnected
            lappend port_dict RX$lane [list unconnected RX$lane] TX$lane [list unconnected TX$lane]
        }
    }
    set master [lindex $used_channels 0]
    set_property -dict [list CONFIG.APB_CLOCK_FREQ $apb_frequency \
                            CONFIG.PROT0_LR0_SETTINGS $lane_settings \
                            CONFIG.PROT0_NO_OF_LANES $channels \
                            CONFIG.PROT0_GT_DIRECTION DUPLEX \
                            CONFIG.QUAD_USAGE [list TX_QUAD_CH [list TXQuad_0_/gt_quad_base \
                                                   [list /gt_quad_base $used_channels]] \
                                                   RX_QUAD_CH [list RXQuad_0_/gt_quad_base \
                                                   [list /gt_quad_base $used_channels]]] \
                            CONFIG.TX_MSTCLK_SRC [list PROT0 TX$master] \
                            CONFIG.RX_MSTCLK_SRC [list PROT0 RX$master] \
                            CONFIG.PROT_OUTCLK_VALUES [list CH${master}_RXOUTCLK $rx_progdiv \
                                                           CH${master}_TXOUTCLK $tx_progdiv] \
                            CONFIG.CHANNEL_ORDERING [list /gt_quad_base/TX$master /gt_quad_base/RX$master] \
                            CONFIG.GT_TYPE $gt_type \
                            CONFIG.REFCLK_STRING [list HSCLK0_LCPLLGTREFCLK0 refclk_PROT0_R0_${refclk_text}_MHz_unique1 \
                                                      HSCLK1_LCPLLGTREFCLK0 refclk_PROT0_R0_${refclk_text}_MHz_unique1]] $quad
    set_property -dict [list CONFIG.PORTS_INFO_DICT [list LANE_SEL_DICT [list PROT0 $lane_sel] \
                                                        GT_TYPE $gt_type REG_CONF_INTF APB3_INTF \
                                                        BOARD_PARAMETER {} PORT_DICT $port_dict]] $quad

    set rx_bufg [create_bd_cell -type ip -vlnv xilinx.com:ip:bufg_gt:1.0 bufg_gt_rx]
    set tx_bufg [create_bd_cell -type ip -vlnv xilinx.com:ip:bufg_gt:1.0 bufg_gt_tx]
    set powergood_and [create_bd_cell -type ip -vlnv xilinx.com:ip:util_reduced_logic:2.0 util_reduced_logic_0]
    set_property -dict [list CONFIG.C_SIZE 1] $powergood_and
    set powergood_concat [create_bd_cell -type ip -vlnv xilinx.com:ip:xlconcat:2.1 xlconcat_0]
    set_property -dict [list CONFIG.NUM_PORTS 1] $powergood_concat

    # --- Connections -----------------------------------------------------------
    for {set i 0} {$i < $channels} {incr i} {
        set lane [lindex $used_channels $i]
        connect_bd_intf_net [get_bd_intf_pins gt_bridge_ip_0/GT_RX$i] [get_bd_intf_pins gt_quad_base/RX${lane}_GT_IP_Interface]
        connect_bd_intf_net [get_bd_intf_pins gt_bridge_ip_0/GT_TX$i] [get_bd_intf_pins gt_quad_base/TX${lane}_GT_IP_Interface]
        connect_bd_net [get_bd_pins bufg_gt_rx/usrclk] [get_bd_pins gt_quad_base/ch${lane}_rxusrclk]
        connect_bd_net [get_bd_pins bufg_gt_tx/usrclk] [get_bd_pins gt_quad_base/ch${lane}_txusrclk]
        connect_bd_net [get_bd_ports ch${i}_rxdata_ext] [get_bd_pins gt_bridge_ip_0/ch${i}_rxdata_ext]
        connect_bd_net [get_bd_ports ch${i}_txdata_ext] [get_bd_pins gt_bridge_ip_0/ch${i}_txdata_ext]
        connect_bd_net [get_bd_ports ch${i}_txdiffctrl_ext] [get_bd_pins gt_bridge_ip_0/ch${i}_txdiffctrl_ext]
        connect_bd_net [get_bd_ports ch${i}_rxpd_ext] [get_bd_pins gt_bridge_ip_0/ch${i}_rxpd_ext]
        connect_bd_net [get_bd_ports ch${i}_rxpolarity_ext] [get_bd_pins gt_bridge_ip_0/ch${i}_rxpolarity_ext]
    }
    connect_bd_intf_net [get_bd_intf_ports GT_Serial] [get_bd_intf_pins gt_quad_base/GT_Serial]
    connect_bd_net [get_bd_ports GT_REFCLK0] [get_bd_pins gt_quad_base/GT_REFCLK0]
    connect_bd_net [get_bd_ports apb3clk_quad] [get_bd_pins gt_quad_base/apb3clk]
    connect_bd_net [get_bd_ports apb3clk_gt_bridge_ip_0] [get_bd_pins gt_bridge_ip_0/apb3clk]
    connect_bd_net [get_bd_pins gt_quad_base/ch${rx_channel_index}_rxoutclk] [get_bd_pins bufg_gt_rx/outclk]
    connect_bd_net [get_bd_pins bufg_gt_rx/usrclk] [get_bd_pins gt_bridge_ip_0/gt_rxusrclk]
    connect_bd_net [get_bd_pins bufg_gt_rx/usrclk] [get_bd_ports rxusrclk_gt_bridge_ip_0]
    connect_bd_net [get_bd_pins gt_quad_base/ch${master}_txoutclk] [get_bd_pins bufg_gt_tx/outclk]
    connect_bd_net [get_bd_pins bufg_gt_tx/usrclk] [get_bd_pins gt_bridge_ip_0/gt_txusrclk]
    connect_bd_net [get_bd_pins bufg_gt_tx/usrclk] [get_bd_ports txusrclk_gt_bridge_ip_0]
    connect_bd_net [get_bd_pins gt_quad_base/gtpowergood] [get_bd_pins xlconcat_0/In0]
    connect_bd_net [get_bd_pins xlconcat_0/dout] [get_bd_pins util_reduced_logic_0/Op1]
    connect_bd_net [get_bd_pins util_reduced_logic_0/Res] [get_bd_pins gt_bridge_ip_0/gtpowergood]
    connect_bd_net [get_bd_ports gt_reset_gt_bridge_ip_0] [get_bd_pins gt_bridge_ip_0/gtreset_in]
    connect_bd_net [get_bd_ports rate_sel_gt_bridge_ip_0] [get_bd_pins gt_bridge_ip_0/rate_sel]
    foreach name {reset_rx_pll_and_datapath_in reset_rx_datapath_in reset_tx_pll_and_datapath_in reset_tx_datapath_in} {
        connect_bd_net [get_bd_ports $name] [get_bd_pins gt_bridge_ip_0/$name]
    }
    foreach {port pin} {link_status_gt_bridge_ip_0 link_status_out rpll_lock_gt_bridge_ip_0 rpll_lock_out
                        lcpll_lock_gt_bridge_ip_0 lcpll_lock_out tx_resetdone_out_gt_bridge_ip_0 tx_resetdone_out
                        rx_resetdone_out_gt_bridge_ip_0 rx_resetdone_out} {
        connect_bd_net [get_bd_ports $port] [get_bd_pins gt_bridge_ip_0/$pin]
    }

    # --- Validate, save and wrap -------------------------------------------------
    validate_bd_design
    save_bd_design
    set bd_file [get_files ${design_name}.bd]
    make_wrapper -files $bd_file -top
    set wrapper [file join $design_dir hdl ${design_name}_wrapper.$hdl_ext]
    puts "ZARNITH::INFO: Block design $design_name generated ($wrapper)."
    return 0
}

set zarnith_bd_result [zarnith_generate_gt_link_bd]
return $zarnith_bd_result
