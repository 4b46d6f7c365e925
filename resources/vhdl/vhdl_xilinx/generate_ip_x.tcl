# Generates the debug core: a project in the folder impl of the work folder
# with the core's sources, its identification ROM and constraints, the
# transceiver and cross-trigger PLL IPs, one synthesis run, and the netlist
# and constraints of the core's top level in the work folder. The IP
# generation fills the placeholders and sources the result; the answer is 0.
set has_ip_type0 <has_ip_type0>
set has_ip_type1 <has_ip_type1>
set part <part>
set family <family>
set transceiver_type <transceiver_type>
set gt_pll_type <gt_pll_type>
set ip_instance_name <ip_instance_name>
set insert_mode <insert_mode>
set diagnostic_mode <diagnostic_mode>
set keep_mark_debug <keep_mark_debug>
set txdiffctrl_vio <txdiffctrl_vio>
set gt_refclk_period <gt_refclk_period>
set with_cross_trig_pll <WithCrossTrigPll>
set with_cross_trig_corr <WithCrossTrigCorr>
set max_threads <maxThreads>

set src_path [file normalize [file dirname [info script]]]
set work_path [file dirname $src_path]
set zri_gt_name zri_gt_$gt_pll_type
set zri_gt_ip_version 3.6
set zri_gt_txonly 0
set vio_ip_version 3.0

# The generation's own project replaces the one the program opened.
if {![catch {current_project}]} {
    close_project
}
create_project -force zri_impl $work_path/impl -part $part
set_property target_language VHDL [current_project]

# Templates left unfilled (the family packages of other transceiver types)
# stay out of the project; of the Versal folder only the core wrapper and
# the constraints belong to the core (the other wrappers are the user's).
set sources {}
foreach folder [list $src_path $src_path/7serie $src_path/ultrascale $src_path/versal] {
    set patterns {*.vhd *.xdc}
    if {[file tail $folder] eq "versal"} {
        set patterns {*_core_wrapper.vhd *.xdc}
    }
    foreach file [glob -nocomplain -directory $folder {*}$patterns] {
        if {![string match *_x.* [file tail $file]]} {
            lappend sources $file
        }
    }
}
add_files -norecurse $sources
add_files -norecurse [list $src_path/zri_ipir.mem]

if {$family eq "7serie"} {
    set gt_script $src_path/zri_[string tolower $transceiver_type]7s.tcl
} else {
    set gt_script $src_path/zri_gt.tcl
}
if {[file exists $gt_script]} {
    source $gt_script
}
if {$txdiffctrl_vio && [file exists $src_path/vio_txdiffctrl.tcl]} {
    source $src_path/vio_txdiffctrl.tcl
}
set pll_script $src_path/zri_pll_up.tcl
if {$family eq "versal"} {
    set pll_script $src_path/zri_pll_versal.tcl
}
if {$with_cross_trig_pll && [file exists $pll_script]} {
    source $pll_script
}

if {$family eq "versal"} {
    set top ${ip_instance_name}_core_wrapper
} else {
    set top ${ip_instance_name}_wrapper
}
launch_runs synth_1 -jobs $max_threads
wait_on_run synth_1
open_run synth_1 -name synth_1
write_edif -force $work_path/$top.edf
write_xdc -force $work_path/$top.xdc
return 0
