# What the ECO flow asks of the user's Vivado: design checkpoints,
# place_design and route_design, report_route_status, report_timing_summary
# and report_design_analysis writing their -file reports, write_bitstream,
# and the netlist edits of the ECO scripts (disconnect_net, unplace_cell,
# get_bels, filter, get_pins -leaf, a net's PIN_COUNT). The design file may
# set the outcomes:
#
#   eco_routing_errors 3       ;# nets with routing errors in the route report
#   eco_timing_met 0           ;# the timing summary says the constraints fail
#   eco_fail {route_design}    ;# commands that fail with an ERROR reply:
#                              ;# write_checkpoint, read_checkpoint,
#                              ;# place_design, route_design, report_route_status,
#                              ;# report_timing_summary, report_design_analysis,
#                              ;# write_bitstream
#
# A checkpoint holds the whole fake design, so read_checkpoint puts the
# netlist back as it was. Each sourced script is announced by an event line
# "sourced <its first line>" (the Vivado-side application only).
#
# A net may be a segment of another one (PARENT_NET): get_nets -segments
# gives every segment of the nets found, and get_pins -leaf the pins of
# primitive cells on any segment, as Vivado sees one net through the
# hierarchy.
#
# (Renamed procedures stay in their namespace, which their bodies name.)
# Objects are names here: a query given names of existing objects returns
# them wherever the current instance is (Vivado passes its objects through),
# and brackets in patterns also match themselves (reg[*] finds reg[3]).

namespace eval ::standin::eco {}

dict set ::standin::query::queryOptions -leaf 0

proc ::standin::eco::fails {command} {
    if {$command in [::standin::design::setting eco_fail {}]} {
        ::standin::fail "Common 17-39" "'$command' failed due to earlier errors."
    }
}

proc ::standin::eco::literal {pattern} {
    return [string map {[ \\[ ] \\]} $pattern]
}

rename ::standin::query::matches ::standin::query::eco_matches_base
proc ::standin::query::matches {name patterns options leaf} {
    if {[::standin::query::eco_matches_base $name $patterns $options $leaf]} {
        return 1
    }
    if {[dict exists $options -regexp] || [string first \[ $patterns] < 0} {
        return 0
    }
    set literal {}
    foreach pattern $patterns {
        lappend literal [::standin::eco::literal $pattern]
    }
    return [::standin::query::eco_matches_base $name $literal $options $leaf]
}

rename ::standin::query::compare ::standin::query::eco_compare_base
proc ::standin::query::compare {class name comparison} {
    lassign $comparison property op expected
    set hit [::standin::query::eco_compare_base $class $name $comparison]
    if {$op ni {=~ !~} || [string first \[ $expected] < 0} {
        return $hit
    }
    set again [::standin::query::eco_compare_base $class $name [list $property $op [::standin::eco::literal $expected]]]
    return [expr {$op eq "=~" ? ($hit || $again) : ($hit && $again)}]
}

# Every segment of the net's parent net, the parent included.
proc ::standin::eco::segments {net} {
    set parent $net
    if {[::standin::design::has net $net PARENT_NET] && [::standin::design::value net $net PARENT_NET] ne ""} {
        set parent [::standin::design::value net $net PARENT_NET]
    }
    set found {}
    if {[::standin::design::exists net $parent]} {
        lappend found $parent
    }
    foreach other [::standin::design::where net PARENT_NET $parent] {
        if {$other ni $found} {
            lappend found $other
        }
    }
    if {$net ni $found} {
        lappend found $net
    }
    return $found
}

rename ::standin::query::select ::standin::query::eco_select_base
proc ::standin::query::select {class command arguments} {
    variable queryOptions
    lassign [parse $command $arguments $queryOptions] options patterns
    if {$class eq "net" && [dict exists $options -segments]} {
        set found {}
        foreach net [eco_plain_select $class $command $arguments] {
            foreach segment [::standin::eco::segments $net] {
                if {$segment ni $found} {
                    lappend found $segment
                }
            }
        }
        return [expr {[llength $found] == 1 ? [lindex $found 0] : $found}]
    }
    if {$class eq "pin" && [dict exists $options -leaf] && [dict exists $options -of_objects]} {
        set nets {}
        foreach object [concat {*}[dict get $options -of_objects]] {
            if {[::standin::design::exists net $object]} {
                lappend nets {*}[::standin::eco::segments $object]
            }
        }
        set filter {}
        if {[dict exists $options -filter]} {
            set filter [compile_filter [dict get $options -filter]]
        }
        set found {}
        foreach pin [::standin::design::objects pin] {
            if {![::standin::design::has pin $pin NET] || [::standin::design::value pin $pin NET] ni $nets} {
                continue
            }
            set cell [::standin::design::value pin $pin CELL]
            if {![::standin::design::has cell $cell IS_PRIMITIVE] || ![::standin::design::value cell $cell IS_PRIMITIVE]} {
                continue
            }
            if {![llength $filter] || [passes pin $pin $filter]} {
                lappend found $pin
            }
        }
        return [expr {[llength $found] == 1 ? [lindex $found 0] : $found}]
    }
    return [eco_plain_select $class $command $arguments]
}

proc ::standin::query::eco_plain_select {class command arguments} {
    variable queryOptions
    lassign [parse $command $arguments $queryOptions] options patterns
    set patterns [concat {*}$patterns]
    set plain [expr {[llength $patterns] > 0}]
    foreach option {-of_objects -hierarchical -regexp} {
        if {[dict exists $options $option]} {
            set plain 0
        }
    }
    # Full names, at the top or below the current instance (names of
    # several depths in one query, too).
    set scope $::standin::session::instance
    set prefix "$scope[::standin::design::separator]"
    foreach pattern $patterns {
        if {($scope ne "" && [string first $prefix $pattern] != 0) || ![::standin::design::exists $class $pattern]} {
            set plain 0
        }
    }
    if {!$plain} {
        return [::standin::query::eco_select_base $class $command $arguments]
    }
    set filter {}
    if {[dict exists $options -filter]} {
        set filter [compile_filter [dict get $options -filter]]
    }
    set found {}
    foreach name $patterns {
        if {![llength $filter] || [passes $class $name $filter]} {
            lappend found $name
        }
    }
    return [expr {[llength $found] == 1 ? [lindex $found 0] : $found}]
}

# A net's pin count follows its connections.
rename ::get_property ::standin::eco::get_property_base
proc ::get_property {args} {
    set rest [lsearch -all -inline -not -glob $args -*]
    if {[llength $rest] == 2 && [string toupper [lindex $rest 0]] eq "PIN_COUNT"} {
        set object [lindex $rest 1 0]
        if {[::standin::design::exists net $object]} {
            return [llength [::standin::design::where pin NET $object]]
        }
    }
    return [::standin::eco::get_property_base {*}$args]
}

rename ::source ::standin::eco::source_base
proc ::source {args} {
    set path [lindex $args end]
    if {[info exists ::standin::app::server] && ![catch {open $path r} channel]} {
        set first [gets $channel]
        close $channel
        ::standin::app::event "sourced $first"
    }
    uplevel 1 [list ::standin::eco::source_base {*}$args]
}

# filter ?-quiet? objects expression
proc ::filter {args} {
    lassign [::standin::query::parse filter $args {-quiet 0 -regexp 0 -nocase 0}] options rest
    lassign $rest objects expression
    set compiled [::standin::query::compile_filter $expression]
    set found {}
    foreach object $objects {
        set class [::standin::design::resolve $object]
        if {$class ne "" && [::standin::query::passes $class $object $compiled]} {
            lappend found $object
        }
    }
    return [expr {[llength $found] == 1 ? [lindex $found 0] : $found}]
}

proc ::disconnect_net {args} {
    lassign [::standin::query::parse disconnect_net $args {-prune 0 -objects 1 -net 1 -quiet 0}] options rest
    foreach object [concat {*}[dict get $options -objects]] {
        if {[::standin::design::exists pin $object]} {
            ::standin::design::set_value pin $object NET ""
            ::standin::design::set_value pin $object IS_CONNECTED 0
        }
    }
    return
}

# A placed cell has a BEL ("SLICE_X0Y0/A6LUT"); the BELs are the cells'.
proc ::get_bels {args} {
    lassign [::standin::query::parse get_bels $args {-quiet 0 -of_objects 1 -filter 1}] options rest
    set found {}
    if {[dict exists $options -of_objects]} {
        foreach cell [concat {*}[dict get $options -of_objects]] {
            if {[::standin::design::has cell $cell BEL] && [::standin::design::value cell $cell BEL] ne ""} {
                lappend found [::standin::design::value cell $cell BEL]
            }
        }
    } else {
        foreach cell [::standin::design::objects cell] {
            if {![::standin::design::has cell $cell BEL]} {
                continue
            }
            set bel [::standin::design::value cell $cell BEL]
            foreach pattern [concat {*}$rest] {
                if {$bel ne "" && $bel ni $found && ($bel eq $pattern || [string match $pattern $bel])} {
                    lappend found $bel
                }
            }
        }
    }
    return [expr {[llength $found] == 1 ? [lindex $found 0] : $found}]
}

# The cells on BELs.
rename ::get_cells ::standin::eco::get_cells_base
proc ::get_cells {args} {
    set at [lsearch -exact $args -of_objects]
    if {$at >= 0} {
        set cells {}
        foreach object [concat {*}[lindex $args [expr {$at + 1}]]] {
            foreach cell [::standin::design::where cell BEL $object] {
                lappend cells $cell
            }
        }
        if {[llength $cells]} {
            return [expr {[llength $cells] == 1 ? [lindex $cells 0] : $cells}]
        }
    }
    return [::standin::eco::get_cells_base {*}$args]
}

proc ::unplace_cell {args} {
    foreach cell [concat {*}$args] {
        if {[::standin::design::exists cell $cell]} {
            ::standin::design::set_value cell $cell BEL ""
            ::standin::design::set_value cell $cell STATUS UNPLACED
        }
    }
    return
}

proc ::standin::eco::file_option {command arguments known} {
    lassign [::standin::query::parse $command $arguments $known] options rest
    if {![dict exists $options -file]} {
        ::standin::fail "Common 17-163" "'$command' needs -file here."
    }
    return [dict get $options -file]
}

proc ::standin::eco::write_text {path text} {
    set channel [open $path w]
    puts -nonewline $channel $text
    close $channel
}

proc ::write_checkpoint {args} {
    ::standin::eco::fails write_checkpoint
    lassign [::standin::query::parse write_checkpoint $args {-force 0 -quiet 0}] options rest
    set path [lindex $rest 0]
    if {[file exists $path] && ![dict exists $options -force]} {
        ::standin::fail "Common 17-215" "File '$path' exists; use -force."
    }
    ::standin::eco::write_text $path [list standin_checkpoint [array get ::standin::design::names] \
                                          [array get ::standin::design::props]]
    return $path
}

proc ::read_checkpoint {args} {
    ::standin::eco::fails read_checkpoint
    lassign [::standin::query::parse read_checkpoint $args {-quiet 0}] options rest
    set path [lindex $rest 0]
    if {![file exists $path]} {
        ::standin::fail "Common 17-69" "Checkpoint '$path' not found."
    }
    set channel [open $path r]
    set text [read $channel]
    close $channel
    if {[catch {llength $text} count] || $count != 3 || [lindex $text 0] ne "standin_checkpoint"} {
        ::standin::fail "Designutils 20-1" "'$path' is not a design checkpoint."
    }
    lassign $text marker names props
    array unset ::standin::design::names
    array unset ::standin::design::props
    array set ::standin::design::names $names
    array set ::standin::design::props $props
    return
}

proc ::place_design {args} {
    ::standin::eco::fails place_design
    foreach cell [::standin::design::objects cell] {
        if {[::standin::design::has cell $cell STATUS] && [::standin::design::value cell $cell STATUS] eq "UNPLACED"} {
            ::standin::design::set_value cell $cell STATUS PLACED
        }
    }
    return
}

proc ::route_design {args} {
    ::standin::eco::fails route_design
    return
}

proc ::report_route_status {args} {
    ::standin::eco::fails report_route_status
    set path [::standin::eco::file_option report_route_status $args {-file 1 -quiet 0}]
    set errors [::standin::design::setting eco_routing_errors 0]
    set nets [llength [::standin::design::objects net]]
    ::standin::eco::write_text $path [join [list \
        "Design Route Status" \
        "                                               :      # nets :" \
        "   ------------------------------------------- : ----------- :" \
        [format "   # of logical nets.......................... : %11d :" $nets] \
        [format "   # of fully routed nets..................... : %11d :" [expr {$nets - $errors}]] \
        [format "   # of nets with routing errors.............. : %11d :" $errors] \
        ""] \n]
    return
}

proc ::report_timing_summary {args} {
    ::standin::eco::fails report_timing_summary
    set path [::standin::eco::file_option report_timing_summary $args {-file 1 -no_detailed_paths 0 -quiet 0}]
    if {[::standin::design::setting eco_timing_met 1]} {
        set verdict "All user specified timing constraints are met."
    } else {
        set verdict "Timing constraints are not met."
    }
    ::standin::eco::write_text $path "Timing Summary (stand-in)\n\n$verdict\n"
    return
}

proc ::report_design_analysis {args} {
    ::standin::eco::fails report_design_analysis
    set path [::standin::eco::file_option report_design_analysis $args \
                  {-file 1 -max_paths 1 -setup 0 -name 1 -quiet 0}]
    ::standin::eco::write_text $path "Design Analysis (stand-in)\nSetup path characteristics: 1 failing path\n"
    return
}

proc ::write_bitstream {args} {
    ::standin::eco::fails write_bitstream
    lassign [::standin::query::parse write_bitstream $args {-force 0 -quiet 0 -bin_file 0}] options rest
    if {[llength $rest] != 1} {
        ::standin::fail "Common 17-163" "'write_bitstream' needs one file name."
    }
    set path [lindex $rest 0]
    if {[file exists $path] && ![dict exists $options -force]} {
        ::standin::fail "Common 17-215" "File '$path' exists; use -force."
    }
    ::standin::eco::write_text $path "stand-in bitstream\n"
    return
}
