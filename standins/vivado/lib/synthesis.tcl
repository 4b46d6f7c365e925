# What the debug core's generation script asks of Vivado: the sources of a
# project (add_files, get_files, remove_files), IP targets
# (generate_target, export_ip_user_files), the pin-planning view
# (current_fileset, open_io_design, get_sites), a synthesis run
# (launch_runs, wait_on_run, open_run) and the netlist and constraints of
# the open design (write_edif, write_xdc).
#
# A run writes <project folder>/<project>.runs/<run>/runme.log and prints
# where, as Vivado does ("Run output will be captured here: <path>"). The
# design file may set:
#   synth_log {{ERROR: [Synth 8-439] module 'x' not found.} ...}
#                                 ;# lines the run writes into runme.log
#   sites {AK10 GTHE4_CHANNEL_X0Y4 ...}
#                                 ;# the transceiver site of package pins

namespace eval ::standin::synthesis {
    variable files {}
    variable opened ""
}

proc ::add_files {args} {
    lassign [::standin::query::parse add_files $args {-norecurse 0 -quiet 0 -fileset 1}] options rest
    ::standin::project::require_project
    foreach path [concat {*}$rest] {
        if {![file exists $path]} {
            ::standin::fail "Vivado 12-172" "File or Directory '$path' does not exist"
        }
        lappend ::standin::synthesis::files $path
    }
    return
}

proc ::get_files {args} {
    lassign [::standin::query::parse get_files $args {-quiet 0 -all 0 -of_objects 1}] options rest
    set found {}
    foreach pattern [concat {*}$rest] {
        foreach path $::standin::synthesis::files {
            if {[string match $pattern $path] || [string match *$pattern $path]} {
                lappend found $path
            }
        }
        if {[file exists $pattern] && $pattern ni $found} {
            lappend found $pattern
        }
    }
    return $found
}

proc ::remove_files {args} {
    lassign [::standin::query::parse remove_files $args {-quiet 0}] options rest
    foreach path [concat {*}$rest] {
        set ::standin::synthesis::files [lsearch -all -inline -not -exact $::standin::synthesis::files $path]
    }
    return
}

proc ::generate_target {args} {
    lassign [::standin::query::parse generate_target $args {-force 0 -quiet 0}] options rest
    if {[llength $rest] < 2} {
        ::standin::fail "Common 17-163" "'generate_target' needs a target name and objects."
    }
    return
}

proc ::export_ip_user_files {args} {
    return
}

proc ::current_fileset {args} {
    ::standin::project::require_project
    return sources_1
}

proc ::open_io_design {args} {
    ::standin::project::require_project
    return io_1
}

proc ::get_sites {args} {
    lassign [::standin::query::parse get_sites $args {-of_objects 1 -quiet 0}] options rest
    set sites [::standin::design::setting sites {}]
    set found {}
    if {[dict exists $options -of_objects]} {
        foreach pin [dict get $options -of_objects] {
            if {[dict exists $sites $pin]} {
                lappend found [dict get $sites $pin]
            }
        }
    }
    return $found
}

proc ::launch_runs {args} {
    lassign [::standin::query::parse launch_runs $args {-jobs 1 -quiet 0 -to_step 1}] options rest
    set implementation {}
    foreach run [concat {*}$rest] {
        if {[::standin::implementation::is_implementation $run]} {
            lappend implementation $run
        }
    }
    if {[llength $implementation] > 0} {
        set lastStep route_design
        if {[dict exists $options -to_step]} {
            set lastStep [dict get $options -to_step]
        }
        foreach run $implementation {
            ::standin::implementation::launch $run $lastStep
            ::standin::say "\[[clock format [clock seconds]]\] Launched $run..."
        }
        return
    }
    ::standin::project::require_project
    set folder $::standin::project::folder
    if {$folder eq ""} {
        set folder [pwd]
    }
    foreach run [concat {*}$rest] {
        set runFolder [file join $folder $::standin::project::current.runs $run]
        file mkdir $runFolder
        set log [file join $runFolder runme.log]
        set channel [open $log w]
        puts $channel "*** Running vivado"
        foreach line [::standin::design::setting synth_log {}] {
            puts $channel $line
        }
        puts $channel "synth_design completed successfully"
        close $channel
        ::standin::say "\[[clock format [clock seconds]]\] Launched $run..."
        ::standin::say "Run output will be captured here: $log"
    }
    return
}

proc ::wait_on_run {args} {
    lassign [::standin::query::parse wait_on_run $args {-timeout 1 -quiet 0}] options rest
    foreach run [concat {*}$rest] {
        ::standin::say "\[[clock format [clock seconds]]\] $run finished"
    }
    return
}

proc ::open_run {args} {
    lassign [::standin::query::parse open_run $args {-name 1 -quiet 0}] options rest
    ::standin::project::require_project
    set ::standin::synthesis::opened [lindex $rest 0]
    return
}

# Writes a small file that names the design; a missing extension is added.
proc ::standin::synthesis::write_output {command extension arguments} {
    lassign [::standin::query::parse $command $arguments {-force 0 -quiet 0 -cell 1}] options rest
    if {[llength $rest] != 1} {
        ::standin::fail "Common 17-163" "'$command' needs one file name."
    }
    set path [lindex $rest 0]
    if {[file extension $path] eq ""} {
        append path .$extension
    }
    if {[file exists $path] && ![dict exists $options -force]} {
        ::standin::fail "Vivado 12-1530" "File '$path' already exists; use -force to overwrite it."
    }
    set channel [open $path w]
    if {$extension eq "edf"} {
        set ports [::standin::synthesis::entity_ports [file dirname $path] [file rootname [file tail $path]]]
        puts -nonewline $channel [::standin::synthesis::edif_text $ports]
    } else {
        puts $channel "# stand-in $command of $::standin::project::current ($::standin::synthesis::opened)"
    }
    close $channel
    return
}

# A small netlist shaped as synthesis writes one: the generated core's top
# cell zri_top with its core cell zri_top_core, named again by the design
# and by references (the export renames the top cell after the instance).
# The interface of the top cell lists the ports given as {name direction}
# pairs. The core cell holds the core's 16 ECO identification registers
# (reg_eco_id_reg[0..15], FDRE), which the ECO flow reads and rewires.
proc ::standin::synthesis::edif_text {{ports {}}} {
    set written "$::standin::project::current ($::standin::synthesis::opened)"
    set interface "        (interface)"
    if {[llength $ports]} {
        set interface "        (interface"
        foreach {name direction} $ports {
            append interface "\n          (port $name (direction $direction))"
        }
        append interface ")"
    }
    set registers {}
    for {set bit 0} {$bit < 16} {incr bit} {
        lappend registers [format {          (instance (rename reg_eco_id_reg_%d_ "reg_eco_id_reg[%d]") (viewref netlist (cellref FDRE (libraryref hdi_primitives))))} $bit $bit]
    }
    return [join [list \
        "(edif zri_top" \
        "  (edifversion 2 0 0)" \
        "  (ediflevel 0)" \
        "  (keywordmap (keywordlevel 0))" \
        "  (status (written (timestamp 2000 1 1 0 0 0) (program \"stand-in write_edif\" (version \"$written\"))))" \
        "  (library work" \
        "    (ediflevel 0)" \
        "    (technology (numberdefinition))" \
        "    (cell zri_top_core (celltype GENERIC)" \
        "      (view netlist (viewtype NETLIST)" \
        "        (interface)" \
        "        (contents" \
        {*}$registers \
        "          )))" \
        "    (cell zri_top (celltype GENERIC)" \
        "      (view netlist (viewtype NETLIST)" \
        $interface \
        "        (contents" \
        "          (instance u_core (viewref netlist (cellref zri_top_core (libraryref work))))" \
        "          (instance u_top_ref (property ORIG_REF_NAME (string \"zri_top\"))))))" \
        "  )" \
        "  (design zri_top" \
        "    (cellref zri_top (libraryref work)))" \
        ")" \
        ""] "\n"]
}

proc ::write_edif {args} {
    ::standin::synthesis::write_output write_edif edf $args
}

proc ::write_xdc {args} {
    ::standin::synthesis::write_output write_xdc xdc $args
}

# The ports of the entity that a netlist is named after, as synthesis would
# leave them: every "name : in|out|inout std_logic" line of the entity, and
# of a std_logic_vector(a downto b) one port per bit (name[i]). The entity
# is looked for in the VHDL sources below the netlist's folder (the work
# folder's src), then in the project's sources (a netlist written into the
# IP cache). A one-bit vector also answers to its base name, as Vivado
# finds a bus by its base name; a vector whose bounds are not plain numbers
# gives its bit 0.
proc ::standin::synthesis::entity_ports {folder top} {
    if {![regexp {^\w+$} $top]} {
        return {}
    }
    set files [concat [glob -nocomplain -directory $folder -- src/*.vhd] \
                      [glob -nocomplain -directory $folder -- src/*/*.vhd]]
    set files [lsort $files]
    foreach path $::standin::synthesis::files {
        if {[string match -nocase *.vhd $path] && $path ni $files} {
            lappend files $path
        }
    }
    foreach path $files {
        set channel [open $path r]
        set text [read $channel]
        close $channel
        if {![regexp -nocase -indices "entity\\s+$top\\s+is" $text where]} {
            continue
        }
        set body [string range $text [lindex $where 1] end]
        regexp -nocase -indices {\nend\s} $body end
        if {[info exists end]} {
            set body [string range $body 0 [lindex $end 0]]
        }
        set ports {}
        set line {^\s*(\w+)\s*:\s*(inout|in|out)\s+std_logic(_vector\s*\((.+)\s+downto\s+(.+)\))?}
        foreach text [split $body "\n"] {
            if {![regexp -nocase $line $text all name direction vector high low]} {
                continue
            }
            set direction [dict get {in INPUT out OUTPUT inout INOUT} [string tolower $direction]]
            if {$vector eq ""} {
                lappend ports $name $direction
                continue
            }
            set bounds {}
            foreach bound [list $high $low] {
                if {[regexp {^[0-9+\-* ()]+$} $bound] && ![catch {expr $bound} value]} {
                    lappend bounds $value
                }
            }
            if {[llength $bounds] != 2} {
                set bounds {0 0}
            }
            lassign $bounds high low
            for {set bit $low} {$bit <= $high} {incr bit} {
                lappend ports "$name\[$bit\]" $direction
            }
            if {$high == $low} {
                lappend ports $name $direction
            }
        }
        return $ports
    }
    return {}
}
