# Reads the Zarnith IP wrapper <top>_wrapper into a Vivado non-project
# flow: the block design of the transceiver link (built by
# generate_gt_link_bd.tcl from this folder) with its targets, the wrapper's
# HDL files, the core netlist in the RTL flow or the core stand-in in the
# netlist flow, and the pinout constraints. Written by the Kernwell wrapper
# generation; source it in Vivado before synth_design.

set top_name <InstanceName>
set mode <MODE>

proc zarnith_non_project_mode_read_files {} {
    upvar #0 top_name top_name mode mode
    set script_dir [file normalize [file dirname [info script]]]
    set here [pwd]
    cd $script_dir
    # At global level, where the block design script keeps its parameters.
    set result [catch {uplevel #0 [list source [file join $script_dir generate_gt_link_bd.tcl]]} bd_result]
    if {$result != 0 || $bd_result != 0} {
        puts "ZARNITH::WARNING: Block design generation for Transceiver link failed: aborting reading files."
        cd $here
        return
    }
    if {[string equal -nocase [get_property TARGET_LANGUAGE [current_project]] Verilog]} {
        set hdl_ext v
    } else {
        set hdl_ext vhd
    }
    set bd_wrapper [file join $script_dir ${top_name}_gt_link hdl ${top_name}_gt_link_wrapper.$hdl_ext]
    if {$hdl_ext eq "v"} {
        read_verilog [list $bd_wrapper]
    } else {
        read_vhdl [list $bd_wrapper]
    }
    set bd_file [get_files ${top_name}_gt_link.bd]
    set_property synth_checkpoint_mode None $bd_file
    generate_target all $bd_file

    set names [list ${top_name}_wrapper.$hdl_ext ${top_name}_gt_wrapper.$hdl_ext]
    if {$mode eq "rtl"} {
        lappend names ${top_name}_core_wrapper.edf
    } elseif {$mode eq "netlist"} {
        lappend names ${top_name}_core_dummy.$hdl_ext
    }
    foreach name $names {
        set src_file [file join $script_dir $name]
        if {![file exists $src_file]} {
            puts "ZARNITH::CRITICAL WARNING: File not found ($src_file)."
            continue
        }
        switch -- [file extension $src_file] {
            .edf { read_edif [list $src_file] }
            .v { read_verilog [list $src_file] }
            default { read_vhdl [list $src_file] }
        }
    }
    read_xdc [list [file join $script_dir ${top_name}_wrapper_pinout.xdc]]
    if {$mode eq "rtl"} {
        puts "ZARNITH::INFO: ****************************************************************************"
        puts "ZARNITH::INFO: After synth_design and before opt_design and placement, run:"
        puts "ZARNITH::INFO:   read_xdc -ref ${top_name}_core_wrapper [file join $script_dir ${top_name}_core_wrapper.xdc]"
        puts "ZARNITH::INFO: ****************************************************************************"
    }
    puts "ZARNITH::INFO: IP wrapper processing completed.\n"
    cd $here
}

zarnith_non_project_mode_read_files
