# Plays the few Vivado commands whose answers the wrapper's scripts read,
# and records every other Vivado command they call, for tclsh. Settings
# before sourcing: ::fake_version (the "version -short" answer), ::fake_project
# (1: a project is open), ::fake_language (TARGET_LANGUAGE), ::fake_missing_ip
# (a catalogue entry to leave out).
set ::calls {}

proc version {args} { return $::fake_version }
proc current_project {args} {
    if {!$::fake_project} { error "ERROR: \[Common 17-53\] No open project." }
    return project_x
}
proc create_project {args} { lappend ::calls [concat create_project $args]; set ::fake_project 1; return [lindex $args 0] }
proc get_property {name args} {
    if {$name eq "TARGET_LANGUAGE"} { return $::fake_language }
    return {}
}
proc get_ipdefs {args} {
    if {[lindex $args end] eq $::fake_missing_ip} { return {} }
    return [lindex $args end]
}
proc get_bd_designs {args} { return {} }
proc get_files {args} {
    set name [lindex $args end]
    if {[string match *.bd $name] && [info exists ::bd_made]} { return $name }
    return {}
}
proc create_bd_design {args} { set ::bd_made 1; lappend ::calls [concat create_bd_design $args] }
proc create_bd_cell {args} { lappend ::calls [concat create_bd_cell $args]; return /[lindex $args end] }
proc unknown {args} { lappend ::calls $args; return {} }
