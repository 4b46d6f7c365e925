# Object queries and properties: get_cells, get_nets, get_pins, get_ports,
# get_clocks, get_runs, get_designs, get_package_pins with patterns,
# -hierarchical, -regexp, -nocase, -filter, -of_objects and -quiet;
# get_property, set_property, list_property; the selection.

namespace eval ::standin::query {
    # Options of the object queries: name -> takes a value.
    variable queryOptions {-hierarchical 0 -quiet 0 -regexp 0 -nocase 0 -filter 1 -of_objects 1
                           -match_style 1 -include_replicated_objects 0 -verbose 0 -segments 0}
    variable selection {}
}

# Splits a command's arguments by its options (an option may be given by a
# unique prefix, as Vivado allows): {options dict, other arguments}.
proc ::standin::query::parse {command arguments known} {
    set options {}
    set rest {}
    for {set i 0} {$i < [llength $arguments]} {incr i} {
        set arg [lindex $arguments $i]
        if {[string index $arg 0] ne "-" || [string is double -strict $arg]} {
            lappend rest $arg
            continue
        }
        set matches {}
        dict for {name takesValue} $known {
            if {$name eq $arg} {
                set matches [list $name]
                break
            }
            if {[string first $arg $name] == 0} {
                lappend matches $name
            }
        }
        if {[llength $matches] != 1} {
            ::standin::fail "Common 17-170" \
                "Unknown option '$arg', please type '$command -help' for usage info."
        }
        set name [lindex $matches 0]
        if {[dict get $known $name]} {
            if {$i + 1 >= [llength $arguments]} {
                ::standin::fail "Common 17-163" "Missing value for option '$name'."
            }
            dict set options $name [lindex $arguments [incr i]]
        } else {
            dict set options $name 1
        }
    }
    return [list $options $rest]
}

proc ::standin::query::matches {name patterns options leaf} {
    set nocase [dict exists $options -nocase]
    foreach pattern $patterns {
        foreach candidate [list $name $leaf] {
            # Bus bits (data[3]) name themselves, as in Vivado.
            if {$pattern eq $candidate} {
                return 1
            }
            if {[dict exists $options -regexp]} {
                set hit [expr {$nocase ? [regexp -nocase -- "^(?:$pattern)\$" $candidate]
                                       : [regexp -- "^(?:$pattern)\$" $candidate]}]
            } else {
                set hit [expr {$nocase ? [string match -nocase $pattern $candidate]
                                       : [string match $pattern $candidate]}]
            }
            if {$hit} {
                return 1
            }
        }
    }
    return 0
}

# A filter expression turned into a list {expression comparisons}: the
# expression refers to the comparisons' results as $r(0), $r(1)... and holds
# nothing else but &&, ||, ! and parentheses, so evaluating it runs nothing.
proc ::standin::query::compile_filter {text} {
    set expression ""
    set comparisons {}
    set rest [string trim $text]
    set property {^([A-Za-z_][A-Za-z0-9_.]*)\s*(==|!=|=~|!~|<=|>=|<|>)\s*("[^"]*"|\{[^\}]*\}|[^\s()&|]+)}
    while {$rest ne ""} {
        if {[regexp {^(\(|\)|&&|\|\||!(?![=~]))} $rest operator]} {
            append expression " $operator "
        } elseif {[regexp $property $rest all name op value]} {
            if {[string index $value 0] in {\" \{}} {
                set value [string range $value 1 end-1]
            }
            append expression " \$r([llength $comparisons]) "
            lappend comparisons [list [string toupper $name] $op $value]
            set operator $all
        } elseif {[regexp {^[A-Za-z_][A-Za-z0-9_.]*} $rest name]} {
            append expression " \$r([llength $comparisons]) "
            lappend comparisons [list [string toupper $name] bool {}]
            set operator $name
        } else {
            ::standin::fail "Common 17-69" "Command failed: Invalid filter expression '$text'."
        }
        set rest [string trimleft [string range $rest [string length $operator] end]]
    }
    if {[catch {expr "0 && ($expression)"}]} {
        ::standin::fail "Common 17-69" "Command failed: Invalid filter expression '$text'."
    }
    return [list $expression $comparisons]
}

# Vivado compares a boolean property with true or false as a boolean
# (IS_PRIMITIVE==false holds for 0).
proc ::standin::query::same_value {actual expected} {
    if {[string is boolean -strict $actual] && [string is boolean -strict $expected]
        && ![string is double -strict $expected]} {
        return [expr {bool($actual) == bool($expected)}]
    }
    return [string equal -nocase $actual $expected]
}

proc ::standin::query::compare {class name comparison} {
    lassign $comparison property op expected
    if {![::standin::design::has $class $name $property]} {
        return [expr {$op in {!= !~}}]
    }
    set actual [::standin::design::value $class $name $property]
    switch -- $op {
        bool { return [expr {[string is true -strict $actual] || $actual eq "1"}] }
        == { return [same_value $actual $expected] }
        != { return [expr {![same_value $actual $expected]}] }
        =~ { return [string match -nocase $expected $actual] }
        !~ { return [expr {![string match -nocase $expected $actual]}] }
        default {
            if {[string is double -strict $actual] && [string is double -strict $expected]} {
                return [expr "\$actual $op \$expected"]
            }
            return [expr "\[string compare \$actual \$expected\] $op 0"]
        }
    }
}

proc ::standin::query::passes {class name filter} {
    lassign $filter expression comparisons
    set index 0
    foreach comparison $comparisons {
        set r($index) [compare $class $name $comparison]
        incr index
    }
    return [expr $expression]
}

# The objects of a class that an object query selects.
proc ::standin::query::select {class command arguments} {
    variable queryOptions
    lassign [parse $command $arguments $queryOptions] options patterns
    # Patterns may come as lists, except regular expressions.
    if {![dict exists $options -regexp]} {
        set patterns [concat {*}$patterns]
    }
    if {[dict exists $options -of_objects]} {
        set candidates [::standin::design::related $class [dict get $options -of_objects]]
    } else {
        # Below the current instance, as Vivado looks: its objects only, at
        # its own level unless -hierarchical, patterns read from there.
        set scope $::standin::session::instance
        set prefix [expr {$scope eq "" ? "" : "$scope[::standin::design::separator]"}]
        set base [expr {$scope eq "" ? 0 : [::standin::design::level cell $scope] + 1}]
        # A pattern with separators ("u_core/*") looks that many levels down.
        if {[llength $patterns] && ![dict exists $options -regexp]} {
            set depth [::standin::design::level $class [lindex $patterns 0]]
            incr base [expr {$depth > 0 ? $depth : 0}]
        }
        set candidates {}
        foreach name [::standin::design::objects $class] {
            if {$prefix ne "" && [string first $prefix $name] != 0} {
                continue
            }
            if {[dict exists $options -hierarchical] || [::standin::design::level $class $name] == $base} {
                lappend candidates $name
            }
        }
    }
    set filter {}
    if {[dict exists $options -filter]} {
        set filter [compile_filter [dict get $options -filter]]
    }
    set found {}
    set scope $::standin::session::instance
    set skip [expr {$scope eq "" || [dict exists $options -of_objects] ? 0
                    : [string length $scope] + [string length [::standin::design::separator]]}]
    foreach name $candidates {
        set leaf [lindex [split $name [::standin::design::separator]] end]
        set local [string range $name $skip end]
        if {[llength $patterns] && ![matches $local $patterns $options $leaf]} {
            continue
        }
        if {[llength $filter] && ![passes $class $name $filter]} {
            continue
        }
        lappend found $name
    }
    if {![llength $found] && [llength $patterns] && ![dict exists $options -quiet]} {
        ::standin::warn "Vivado 12-180" "No ${class}s matched '[join $patterns]'."
    }
    # One object prints as its name, as Vivado prints it ("data[3]", not
    # "{data[3]}"), so that scripts may compare it with the name.
    if {[llength $found] == 1} {
        return [lindex $found 0]
    }
    return $found
}

foreach {command class} {get_cells cell get_nets net get_pins pin get_ports port get_clocks clock
                         get_runs run get_designs design get_package_pins package_pin} {
    proc ::$command {args} "::standin::query::select $class $command \$args"
}

proc ::get_property {args} {
    lassign [::standin::query::parse get_property $args {-quiet 0 -min 0 -max 0}] options rest
    if {[llength $rest] != 2} {
        ::standin::fail "Common 17-163" "'get_property' needs a property name and objects."
    }
    lassign $rest property objects
    if {![llength $objects]} {
        ::standin::fail "Common 17-55" "'get_property' expects at least one object."
    }
    set values {}
    foreach object $objects {
        set class [::standin::design::resolve $object $property]
        if {$class eq "" || ![::standin::design::has $class $object $property]} {
            if {[dict exists $options -quiet]} {
                lappend values {}
                continue
            }
            ::standin::fail "Common 17-58" "'$property' is not a valid first argument to 'get_property'."
        }
        lappend values [::standin::design::value $class $object $property]
    }
    if {[llength $objects] == 1} {
        return [lindex $values 0]
    }
    return $values
}

proc ::set_property {args} {
    lassign [::standin::query::parse set_property $args {-quiet 0 -verbose 0 -dict 1}] options rest
    if {[dict exists $options -dict]} {
        set pairs [dict get $options -dict]
        set objects [lindex $rest 0]
    } else {
        if {[llength $rest] != 3} {
            ::standin::fail "Common 17-163" "'set_property' needs a property name, a value and objects."
        }
        lassign $rest property value objects
        set pairs [list $property $value]
    }
    if {![llength $objects]} {
        if {[dict exists $options -quiet]} {
            return
        }
        ::standin::fail "Common 17-55" "'set_property' expects at least one object."
    }
    foreach object $objects {
        set class [::standin::design::resolve $object]
        if {$class eq ""} {
            ::standin::fail "Common 17-55" "'set_property' found no object named '$object'."
        }
        foreach {property value} $pairs {
            if {$class eq "ip"} {
                ::standin::project::check_ip_value $object $property $value
            }
            ::standin::design::set_value $class $object $property $value
        }
    }
    return
}

proc ::list_property {args} {
    lassign [::standin::query::parse list_property $args {-quiet 0 -class 1}] options rest
    set object [lindex $rest 0 0]
    set class [::standin::design::resolve $object]
    if {$class eq ""} {
        ::standin::fail "Common 17-55" "'list_property' expects at least one object."
    }
    return [lsort [dict keys [::standin::design::properties $class $object]]]
}

proc ::select_objects {args} {
    lassign [::standin::query::parse select_objects $args {-add 0}] options rest
    set objects [concat {*}$rest]
    if {[dict exists $options -add]} {
        lappend ::standin::query::selection {*}$objects
    } else {
        set ::standin::query::selection $objects
    }
    return
}

proc ::unselect_objects {args} {
    set ::standin::query::selection {}
    return
}

proc ::get_selected_objects {args} {
    return $::standin::query::selection
}
