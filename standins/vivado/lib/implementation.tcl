# Implementation runs of the user's design (the run objects of the design
# file that carry IS_IMPLEMENTATION 1): reset_run puts a run back to
# "Not started"; launch_runs walks its STATUS through the steps of an
# implementation, one step every impl_step_ms milliseconds (design setting,
# 200 by default), up to route_design or, with -to_step write_bitstream, up
# to the bitstream. Once its place_design step is complete the open design
# is the implemented one, as after opening the implemented run in Vivado:
# every cell that was not placed is PLACED. The design file may set:
#   impl_fail {route_design}   ;# the step whose status turns to an ERROR
#   impl_step_ms 200

namespace eval ::standin::implementation {
    variable steps {opt_design place_design phys_opt_design route_design write_bitstream}
    # Pending step timers, by run.
    variable timers
    array set timers {}
}

proc ::standin::implementation::is_implementation {run} {
    return [expr {[::standin::design::exists run $run] &&
                  [::standin::design::has run $run IS_IMPLEMENTATION] &&
                  [::standin::design::value run $run IS_IMPLEMENTATION]}]
}

proc ::standin::implementation::cancel_timer {run} {
    variable timers
    if {[info exists timers($run)]} {
        after cancel $timers($run)
        unset timers($run)
    }
}

proc ::standin::implementation::reset {run} {
    cancel_timer $run
    ::standin::design::set_value run $run STATUS "Not started"
    ::standin::design::set_value run $run PROGRESS 0%
}

proc ::standin::implementation::launch {run lastStep} {
    variable steps
    cancel_timer $run
    set last [lsearch -exact $steps $lastStep]
    ::standin::design::set_value run $run STATUS "Running..."
    advance $run [lrange $steps 0 $last]
}

proc ::standin::implementation::advance {run remaining} {
    variable timers
    if {[llength $remaining] == 0} {
        unset -nocomplain timers($run)
        ::standin::design::set_value run $run PROGRESS 100%
        return
    }
    set delay [::standin::design::setting impl_step_ms 200]
    set timers($run) [after $delay [list ::standin::implementation::finish_step $run $remaining]]
}

proc ::standin::implementation::finish_step {run remaining} {
    variable timers
    unset -nocomplain timers($run)
    set step [lindex $remaining 0]
    if {$step in [::standin::design::setting impl_fail {}]} {
        ::standin::design::set_value run $run STATUS "$step ERROR"
        return
    }
    ::standin::design::set_value run $run STATUS "$step Complete!"
    if {$step eq "place_design"} {
        ::standin::implementation::place_cells
    }
    advance $run [lrange $remaining 1 end]
}

proc ::standin::implementation::place_cells {} {
    foreach cell [::standin::design::objects cell] {
        if {[::standin::design::has cell $cell STATUS] && [::standin::design::value cell $cell STATUS] eq "UNPLACED"} {
            ::standin::design::set_value cell $cell STATUS PLACED
        }
    }
}

proc ::reset_run {args} {
    lassign [::standin::query::parse reset_run $args {-quiet 0}] options rest
    foreach run [concat {*}$rest] {
        if {![::standin::design::exists run $run]} {
            ::standin::fail "Vivado 12-1071" "run '$run' not found"
        }
        ::standin::implementation::reset $run
    }
    return
}

# Constraints read into the open design: the file must exist; each read is
# kept (with its -cells scope) for get_read_xdc, which tests query, and its
# "set_property PACKAGE_PIN <pin> [get_ports <port>]" lines place the ports
# that exist.
namespace eval ::standin::implementation {
    variable constraints {}
}

proc ::read_xdc {args} {
    lassign [::standin::query::parse read_xdc $args {-no_add 0 -cells 1 -ref 1 -quiet 0 -unmanaged 0}] options rest
    if {[llength $rest] != 1} {
        ::standin::fail "Common 17-163" "'read_xdc' needs one file name."
    }
    set path [lindex $rest 0]
    if {![file exists $path]} {
        ::standin::fail "Designutils 20-1280" "Could not find module '$path'. The XDC file $path will not be read."
    }
    set scope ""
    if {[dict exists $options -cells]} {
        set scope [dict get $options -cells]
    } elseif {[dict exists $options -ref]} {
        set scope [dict get $options -ref]
    }
    lappend ::standin::implementation::constraints [list $path $scope]
    set channel [open $path r]
    set text [read $channel]
    close $channel
    foreach {all pin port} [regexp -all -inline -line {^set_property PACKAGE_PIN (\S+) \[get_ports (\S+)\]} $text] {
        if {[::standin::design::exists port $port]} {
            ::standin::design::set_value port $port PACKAGE_PIN $pin
        }
    }
    return
}

proc ::get_read_xdc {} {
    return $::standin::implementation::constraints
}
