# Editing the open netlist, as the insertion scripts do: create_cell (a
# black box, or a primitive with its pins: IBUF, OBUF I and O, GND G),
# remove_cell, update_design -from_file (fills a black box from a netlist),
# create_port (-diff_pair makes both legs), create_net and connect_net.
#
# update_design reads the core's interface from the netlist file: every
# line "(port NAME (direction IN|OUTPUT|INOUT))" gives the cell a pin
# <cell>/NAME and an inside net of the same name, so that the scripts can
# connect to either. A pin not yet connected has IS_CONNECTED 0. The
# primitives of the cells that the netlist's cells instantiate become
# cells too, one level down: "(instance u_core ... (cellref zri_top_core"
# makes <cell>/u_core, and each FDRE instance of zri_top_core (its name in
# the quotes of its rename) a register <cell>/u_core/<name> with the pins C,
# CE, D, R and Q, D and CE on the ground net <const0>, as synthesis leaves
# a constant register (the ECO identification registers of a fresh core).

namespace eval ::standin::netlist {
    variable primitivePins {IBUF {I O} OBUF {I O} GND {G} VCC {P}}
}

proc ::standin::netlist::add_pin {cell name direction} {
    set pin "$cell[::standin::design::separator]$name"
    ::standin::design::add_object pin $pin [list CELL $cell DIRECTION $direction IS_CONNECTED 0 REF_PIN_NAME $name]
    return $pin
}

proc ::create_cell {args} {
    lassign [::standin::query::parse create_cell $args {-reference 1 -black_box 0 -quiet 0}] options rest
    if {![dict exists $options -reference] || [llength $rest] != 1} {
        ::standin::fail "Common 17-163" "'create_cell' needs -reference and one cell name."
    }
    set name [lindex $rest 0]
    if {[::standin::design::exists cell $name]} {
        ::standin::fail "Vivado 12-1370" "Cell '$name' already exists."
    }
    set reference [dict get $options -reference]
    set blackBox [dict exists $options -black_box]
    ::standin::design::add_object cell $name [list REF_NAME $reference IS_BLACKBOX $blackBox \
        IS_PRIMITIVE [expr {!$blackBox}] PRIMITIVE_LEVEL [expr {$blackBox ? "MACRO" : "LEAF"}] STATUS UNPLACED]
    if {[dict exists $::standin::netlist::primitivePins $reference]} {
        foreach pin [dict get $::standin::netlist::primitivePins $reference] {
            ::standin::netlist::add_pin $name $pin [expr {$pin in {O G P} ? "OUT" : "IN"}]
        }
    }
    return $name
}

proc ::remove_cell {args} {
    lassign [::standin::query::parse remove_cell $args {-quiet 0}] options rest
    foreach cell [concat {*}$rest] {
        ::standin::design::remove_object cell $cell
    }
    return
}

proc ::update_design {args} {
    lassign [::standin::query::parse update_design $args {-cells 1 -from_file 1 -black_box 0 -quiet 0}] options rest
    if {![dict exists $options -cells] || ![dict exists $options -from_file]} {
        ::standin::fail "Common 17-163" "'update_design' needs -cells and -from_file."
    }
    set cell [dict get $options -cells]
    set path [dict get $options -from_file]
    if {![::standin::design::exists cell $cell]} {
        ::standin::fail "Vivado 12-1023" "Cell '$cell' not found."
    }
    if {![file exists $path]} {
        ::standin::fail "Vivado 12-1021" "File '$path' not found."
    }
    set channel [open $path r]
    set text [read $channel]
    close $channel
    foreach {all name direction} [regexp -all -inline {\(port\s+(\S+)\s+\(direction\s+(\w+)\)} $text] {
        set dir [string map {INPUT IN OUTPUT OUT} [string toupper $direction]]
        ::standin::netlist::add_pin $cell $name $dir
        ::standin::design::add_object net "$cell[::standin::design::separator]$name" {TYPE SIGNAL DRIVER_COUNT 0}
    }
    ::standin::netlist::add_registers $cell $text
    ::standin::design::set_value cell $cell IS_BLACKBOX 0
    ::standin::design::set_value cell $cell FROM_FILE $path
    return
}

# The ground net <const0> of the design, with its GND cell, made when the
# design has none.
proc ::standin::netlist::ground_net {} {
    if {[::standin::design::exists net <const0>]} {
        return <const0>
    }
    if {![::standin::design::exists cell GND]} {
        ::standin::design::add_object cell GND {REF_NAME GND IS_PRIMITIVE 1 PRIMITIVE_LEVEL LEAF STATUS UNPLACED}
        ::standin::netlist::add_pin GND G OUT
    }
    ::standin::design::add_object net <const0> {TYPE GROUND DRIVER_COUNT 1}
    ::standin::design::set_value pin GND/G NET <const0>
    ::standin::design::set_value pin GND/G IS_CONNECTED 1
    return <const0>
}

proc ::standin::netlist::add_registers {cell text} {
    set separator [::standin::design::separator]
    # Cell name -> its FDRE instances, and the instances of work cells.
    set registers {}
    set instances {}
    set current ""
    foreach line [split $text \n] {
        if {[regexp {^\s*\(cell (\S+) \(celltype} $line all name]} {
            set current $name
        } elseif {[regexp {\(instance \(rename \S+ "([^"]+)"\) \(viewref \S+ \(cellref FDRE } $line all name]} {
            dict lappend registers $current $name
        } elseif {[regexp {\(instance (\S+) \(viewref \S+ \(cellref (\S+) \(libraryref work\)} $line all name reference]} {
            lappend instances $name $reference
        }
    }
    foreach {name reference} $instances {
        if {![dict exists $registers $reference]} {
            continue
        }
        set inside "$cell$separator$name"
        if {![::standin::design::exists cell $inside]} {
            ::standin::design::add_object cell $inside [list REF_NAME $reference IS_PRIMITIVE 0 PRIMITIVE_LEVEL NON_PRIMITIVE]
        }
        set ground [ground_net]
        foreach register [dict get $registers $reference] {
            set leaf "$inside$separator$register"
            ::standin::design::add_object cell $leaf {REF_NAME FDRE IS_PRIMITIVE 1 PRIMITIVE_LEVEL LEAF STATUS UNPLACED}
            foreach {pin direction} {C IN CE IN D IN R IN Q OUT} {
                add_pin $leaf $pin $direction
            }
            foreach pin {CE D} {
                ::standin::design::set_value pin "$leaf$separator$pin" NET $ground
                ::standin::design::set_value pin "$leaf$separator$pin" IS_CONNECTED 1
            }
        }
    }
}

proc ::create_port {args} {
    lassign [::standin::query::parse create_port $args {-direction 1 -diff_pair 0 -quiet 0}] options rest
    if {![dict exists $options -direction] || [llength $rest] < 1} {
        ::standin::fail "Common 17-163" "'create_port' needs -direction and a port name."
    }
    set names [expr {[dict exists $options -diff_pair] ? [lrange $rest 0 1] : [lrange $rest 0 0]}]
    foreach name $names {
        if {[::standin::design::exists port $name]} {
            ::standin::fail "Vivado 12-1369" "Port '$name' already exists."
        }
        ::standin::design::add_object port $name [list DIRECTION [dict get $options -direction]]
    }
    return $names
}

proc ::create_net {args} {
    lassign [::standin::query::parse create_net $args {-quiet 0}] options rest
    if {[llength $rest] != 1} {
        ::standin::fail "Common 17-163" "'create_net' needs one net name."
    }
    set name [lindex $rest 0]
    if {[::standin::design::exists net $name]} {
        ::standin::fail "Vivado 12-1368" "Net '$name' already exists."
    }
    ::standin::design::add_object net $name {TYPE SIGNAL DRIVER_COUNT 1}
    return $name
}

# Joins objects to a net: a port or a pin takes the net; an inside net of a
# filled cell joins through the cell's pin of the same name.
proc ::connect_net {args} {
    lassign [::standin::query::parse connect_net $args {-net 1 -objects 1 -hier 0 -quiet 0}] options rest
    if {![dict exists $options -net] || ![dict exists $options -objects]} {
        ::standin::fail "Common 17-163" "'connect_net' needs -net and -objects."
    }
    set net [dict get $options -net]
    if {![::standin::design::exists net $net]} {
        ::standin::fail "Vivado 12-1035" "Net '$net' not found."
    }
    # No objects (a tie-off with nothing left open) joins nothing.
    set objects [concat {*}[dict get $options -objects]]
    foreach object $objects {
        switch -- [::standin::design::resolve $object "" {port pin net}] {
            port {
                ::standin::design::set_value port $object NET $net
            }
            pin {
                ::standin::design::set_value pin $object NET $net
                ::standin::design::set_value pin $object IS_CONNECTED 1
            }
            net {
                if {![::standin::design::exists pin $object]} {
                    ::standin::fail "Vivado 12-1036" "Net '$object' cannot join '$net': it is not a cell's net."
                }
                ::standin::design::set_value pin $object NET $net
                ::standin::design::set_value pin $object IS_CONNECTED 1
            }
            default {
                ::standin::fail "Vivado 12-1036" "Object '$object' not found."
            }
        }
    }
    return
}
