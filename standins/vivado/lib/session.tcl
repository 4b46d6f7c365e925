# The session commands: version, parameters, the current design and
# instance, the hierarchy separator, and source with Vivado's -notrace.

namespace eval ::standin::session {
    variable params {}
    variable instance ""
}

proc ::standin::session::version {} {
    return [::standin::design::setting version 2022.2]
}

# What "vivado -version" prints.
proc ::standin::session::version_header {} {
    set lines [::standin::design::setting version_output {}]
    if {[llength $lines]} {
        return $lines
    }
    set version [version]
    return [list "Vivado v$version (64-bit)" \
                "SW Build 0000001 on stand-in (not AMD Vivado)" \
                "IP Build 0000001 on stand-in (not AMD Vivado)" \
                "Stand-in Vivado of the Zarnith test suite."]
}

proc ::version {args} {
    if {$args eq "-short"} {
        return [::standin::session::version]
    }
    if {[llength $args]} {
        ::standin::fail "Common 17-170" "Unknown option '[lindex $args 0]', please type 'version -help' for usage info."
    }
    return [join [lrange [::standin::session::version_header] 0 2] \n]
}

proc ::set_param {name value} {
    dict set ::standin::session::params $name $value
    return
}

proc ::get_param {name} {
    if {![dict exists $::standin::session::params $name]} {
        ::standin::fail "Common 17-159" "Parameter '$name' is not set."
    }
    return [dict get $::standin::session::params $name]
}

proc ::current_design {args} {
    return [lindex [::standin::design::objects design] 0]
}

proc ::current_instance {args} {
    lassign [::standin::query::parse current_instance $args {-quiet 0}] options rest
    set ::standin::session::instance [lindex $rest 0]
    return $::standin::session::instance
}

proc ::get_hierarchy_separator {} {
    return [::standin::design::separator]
}

# Vivado's source takes -notrace (and -quiet, -verbose); Tcl's does not.
# Tcl's own -encoding passes through (Tcl loads its clock library so).
rename ::source ::standin::session::tcl_source
proc ::source {args} {
    set rest {}
    set encoding {}
    for {set i 0} {$i < [llength $args]} {incr i} {
        set arg [lindex $args $i]
        if {$arg eq "-encoding" && $i + 1 < [llength $args]} {
            set encoding [list -encoding [lindex $args [incr i]]]
        } elseif {$arg ni {-notrace -quiet -verbose}} {
            lappend rest $arg
        }
    }
    if {[llength $rest] != 1} {
        ::standin::fail "Common 17-163" "'source' needs one file name."
    }
    uplevel 1 [list ::standin::session::tcl_source {*}$encoding [lindex $rest 0]]
}
