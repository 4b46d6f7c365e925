# The fake design: objects of eight classes with their properties, read from
# a design file. The file is a Tcl dict (it is read, never evaluated; lines
# that start with "#" are comments):
#
#   version 2022.2              ;# what "version -short" gives
#   version_output {l1 l2 ...}  ;# lines of "-version", when not the usual
#   separator /                 ;# the hierarchy separator
#   cells {{NAME u_a REF_NAME FDRE STATUS UNPLACED} ...}
#   nets, pins, ports, clocks, runs, designs, package_pins: the same
#   pid_file, die_at            ;# a Vivado that dies on request (faults.tcl)
#
# Every object is a dict with at least NAME; property names are upper case.
# The relations that -of_objects follows are properties: a pin's CELL and
# NET, a port's NET and PACKAGE_PIN, a clock's SOURCE_PINS (a list).
# Objects are names, as Vivado prints them; a name that several classes
# share is taken as the class that has the property asked for, else in the
# order cell, port, pin, net, clock, run, design, package pin.

namespace eval ::standin::design {
    variable classes {cell port pin net clock run design package_pin project ip}
    variable keys {cell cells net nets pin pins port ports clock clocks run runs design designs
                   package_pin package_pins project projects ip ips}
    # class -> ordered names; "class,name" -> property dict
    variable names
    variable props
    variable settings {}
}

proc ::standin::design::read_file {path} {
    variable classes
    variable keys
    variable names
    variable props
    variable settings
    if {[catch {open $path r} channel]} {
        error "Cannot open design file '$path'."
    }
    fconfigure $channel -encoding utf-8
    set text {}
    # Lines that start with "#" are comments.
    foreach line [split [read $channel] \n] {
        if {![string match "#*" [string trimleft $line]]} {
            append text $line \n
        }
    }
    close $channel
    if {[catch {dict size $text}]} {
        error "Design file '$path' is not a dict."
    }
    array unset names
    array unset props
    set settings $text
    foreach class $classes {
        set names($class) {}
        if {![dict exists $text [dict get $keys $class]]} {
            continue
        }
        foreach object [dict get $text [dict get $keys $class]] {
            if {[catch {dict size $object}] || ![dict exists $object NAME]} {
                error "A $class of '$path' has no NAME."
            }
            set upper {}
            dict for {key value} $object {
                dict set upper [string toupper $key] $value
            }
            dict set upper CLASS $class
            set name [dict get $upper NAME]
            if {![info exists props($class,$name)]} {
                lappend names($class) $name
            }
            set props($class,$name) $upper
        }
    }
}

proc ::standin::design::setting {key default} {
    variable settings
    if {[dict exists $settings $key]} {
        return [dict get $settings $key]
    }
    return $default
}

proc ::standin::design::separator {} {
    return [setting separator /]
}

proc ::standin::design::objects {class} {
    variable names
    return $names($class)
}

proc ::standin::design::exists {class name} {
    variable props
    return [info exists props($class,$name)]
}

proc ::standin::design::properties {class name} {
    variable props
    return $props($class,$name)
}

proc ::standin::design::value {class name property} {
    variable props
    return [dict get $props($class,$name) [string toupper $property]]
}

proc ::standin::design::has {class name property} {
    variable props
    return [expr {[info exists props($class,$name)] &&
                  [dict exists $props($class,$name) [string toupper $property]]}]
}

proc ::standin::design::set_value {class name property value} {
    variable props
    dict set props($class,$name) [string toupper $property] $value
}

# Objects made by commands (projects, IPs): added with their properties,
# removed again.
proc ::standin::design::add_object {class name properties} {
    variable names
    variable props
    set upper {}
    dict for {key value} $properties {
        dict set upper [string toupper $key] $value
    }
    dict set upper NAME $name
    dict set upper CLASS $class
    if {![info exists props($class,$name)]} {
        lappend names($class) $name
    }
    set props($class,$name) $upper
}

proc ::standin::design::remove_object {class name} {
    variable names
    variable props
    if {[info exists props($class,$name)]} {
        unset props($class,$name)
        set names($class) [lsearch -all -inline -not -exact $names($class) $name]
    }
}

proc ::standin::design::remove_objects {class} {
    variable names
    variable props
    foreach name $names($class) {
        unset props($class,$name)
    }
    set names($class) {}
}

# The class of an object name: the first of the candidates that has an
# object of that name (and the property, when one is given); "" for none.
proc ::standin::design::resolve {name {property ""} {candidates ""}} {
    variable classes
    if {$candidates eq ""} {
        set candidates $classes
    }
    set fallback ""
    foreach class $candidates {
        if {![exists $class $name]} {
            continue
        }
        if {$property eq "" || [has $class $name $property]} {
            return $class
        }
        if {$fallback eq ""} {
            set fallback $class
        }
    }
    return $fallback
}

# Hierarchy level of an object: 0 for the top level.
proc ::standin::design::level {class name} {
    set depth [expr {[llength [split $name [separator]]] - 1}]
    if {$class eq "pin"} {
        incr depth -1
    }
    return $depth
}

# The objects of a class related to the given objects.
proc ::standin::design::related {class objects} {
    set found {}
    foreach object $objects {
        foreach name [related_one $class $object] {
            if {$name ni $found} {
                lappend found $name
            }
        }
    }
    return $found
}

proc ::standin::design::where {class property value} {
    set found {}
    foreach name [objects $class] {
        if {[has $class $name $property] && [value $class $name $property] eq $value} {
            lappend found $name
        }
    }
    return $found
}

proc ::standin::design::related_one {class object} {
    switch -- $class {
        cell {
            switch -- [resolve $object "" {pin net}] {
                pin { return [own pin $object CELL] }
                net {
                    set cells {}
                    foreach pin [where pin NET $object] {
                        lappend cells {*}[own pin $pin CELL]
                    }
                    return $cells
                }
            }
        }
        net {
            switch -- [resolve $object "" {pin cell port clock}] {
                pin { return [own pin $object NET] }
                clock {
                    # The nets of the clock's sources.
                    set nets {}
                    if {[has clock $object SOURCE_PINS]} {
                        foreach source [value clock $object SOURCE_PINS] {
                            lappend nets {*}[related_one net $source]
                        }
                    }
                    return $nets
                }
                cell {
                    set nets {}
                    foreach pin [where pin CELL $object] {
                        lappend nets {*}[own pin $pin NET]
                    }
                    return $nets
                }
                port { return [own port $object NET] }
            }
        }
        pin {
            switch -- [resolve $object "" {cell net}] {
                cell { return [where pin CELL $object] }
                net { return [where pin NET $object] }
            }
        }
        port {
            switch -- [resolve $object "" {net package_pin}] {
                net { return [where port NET $object] }
                package_pin { return [where port PACKAGE_PIN $object] }
            }
        }
        package_pin {
            if {[resolve $object "" {port}] eq "port"} {
                return [own port $object PACKAGE_PIN]
            }
        }
        clock {
            set clocks {}
            foreach clock [objects clock] {
                if {[has clock $clock SOURCE_PINS] && $object in [value clock $clock SOURCE_PINS]} {
                    lappend clocks $clock
                }
            }
            return $clocks
        }
    }
    return {}
}

# The object named by a property of another one, when it is set.
proc ::standin::design::own {class name property} {
    if {[has $class $name $property] && [value $class $name $property] ne ""} {
        return [list [value $class $name $property]]
    }
    return {}
}
