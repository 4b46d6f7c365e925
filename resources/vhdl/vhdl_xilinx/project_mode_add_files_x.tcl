# Adds the Zarnith IP wrapper <top>_wrapper to the current Vivado project:
# the block design of the transceiver link (built by generate_gt_link_bd.tcl
# from this folder), the wrapper's HDL files, the core netlist in the RTL
# flow or the core stand-in in the netlist flow, and the constraints.
# Written by the Kernwell wrapper generation; source it in Vivado.

set top_name <InstanceName>
set mode <MODE>

proc zarnith_project_mode_add_files {} {
    upvar #0 top_name top_name mode mode
    set script_dir [file normalize [file dirname [info script]]]
    set here [pwd]
    cd $script_dir
    # At global level, where the block design script keeps its parameters.
    set result [catch {uplevel #0 [list source [file join $script_dir generate_gt_link_bd.tcl]]} bd_result]
    cd $here
    if {$result != 0 || $bd_result != 0} {
        puts "ZARNITH::WARNING: Block design generation for Transceiver link failed."
        puts "ZARNITH::WARNING: Aborting adding files due to previous error."
        return
    }
    if {[string equal -nocase [get_property TARGET_LANGUAGE [current_project]] Verilog]} {
        set hdl_ext v
    } else {
        set hdl_ext vhd
    }
    add_files -norecurse [list [file join $script_dir ${top_name}_gt_link hdl ${top_name}_gt_link_wrapper.$hdl_ext]]

    puts "ZARNITH::INFO: Adding HDL top modules for Zarnith IP to current project..."
    set names [list ${top_name}_wrapper.$hdl_ext ${top_name}_gt_wrapper.$hdl_ext]
    if {$mode eq "rtl"} {
        lappend names ${top_name}_core_wrapper.edf
    } elseif {$mode eq "netlist"} {
        lappend names ${top_name}_core_dummy.$hdl_ext
    }
    set sources {}
    foreach name $names {
        set src_file [file join $script_dir $name]
        if {![file exists $src_file]} {
            puts "ZARNITH::ERROR: File not found ($src_file)."
            continue
        }
        set known [get_files -quiet -all [list $src_file]]
        if {[llength $known] != 0} {
            remove_files $known
        }
        lappend sources $src_file
    }
    if {[llength $sources] != 0} {
        add_files -norecurse $sources
    }

    set pinout [file join $script_dir ${top_name}_wrapper_pinout.xdc]
    if {[file exists $pinout]} {
        set known [get_files -quiet -all [list $pinout]]
        if {[llength $known] != 0} {
            remove_files $known
        }
        add_files -fileset constrs_1 -norecurse [list $pinout]
    } else {
        puts "ZARNITH::ERROR: File not found ($pinout)."
    }
    if {$mode eq "rtl"} {
        set core_xdc [file join $script_dir ${top_name}_core_wrapper.xdc]
        if {[file exists $core_xdc]} {
            set known [get_files -quiet -all [list $core_xdc]]
            if {[llength $known] != 0} {
                remove_files $known
            }
            add_files -fileset constrs_1 -norecurse [list $core_xdc]
            set added [get_files -all [list $core_xdc]]
            set_property USED_IN_SYNTHESIS false $added
            set_property SCOPED_TO_REF ${top_name}_core_wrapper $added
        } else {
            puts "ZARNITH::ERROR: File not found ($core_xdc)."
        }
    }
    puts "ZARNITH::INFO: IP wrapper processing completed.\n"
}

zarnith_project_mode_add_files
