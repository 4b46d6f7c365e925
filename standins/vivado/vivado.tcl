# The stand-in Vivado: plays AMD Vivado for the tests and demonstrations of
# a machine without it, in the two ways the program meets Vivado:
#
#   vivado.bat -version
#       prints the version header (Vivado, SW Build and IP Build lines).
#   vivado.bat -mode tcl [-notrace] [-nojournal] [-nolog] [-journal f]
#              [-log f] -source script [-tclargs ...]
#       the private Vivado of the IP generation: sources the script (the
#       program's start script with its shell server) and then reads Tcl
#       from its standard input; it ends at the end of that input.
#   vivado.bat -mode gui [-tclargs -program_port n -listen_port n -auto_link]
#       the user's own Vivado with the Vivado-side application running in
#       it: it finds the program by datagrams on loopback, asks it to link
#       and serves it the command channel (see lib/application.tcl).
#
# Both serve the same fake Vivado session: a small netlist read from a
# design file (lib/design.tcl) and the Tcl commands the program sends
# (lib/session.tcl, lib/queries.tcl), answered in Vivado's forms, the
# projects and IP cores of the IP generation (lib/project.tcl), and what its
# generation script asks (lib/synthesis.tcl: sources, transceiver sites, a
# synthesis run with its runme.log, write_edif and write_xdc).

namespace eval ::standin {
    variable home [file dirname [file normalize [info script]]]
    variable done 0
}

foreach part {messages design session queries project synthesis implementation netlist eco datagram tclmode application faults} {
    source [file join $::standin::home lib $part.tcl]
}

proc ::standin::usage {text} {
    puts stderr "ERROR: \[Common 17-170\] $text"
    exit 1
}

proc ::standin::main {argv} {
    set options [dict create mode tcl source {} journal {} log {} tclargs {}]
    set version 0
    for {set i 0} {$i < [llength $argv]} {incr i} {
        set arg [lindex $argv $i]
        switch -- $arg {
            -version { set version 1 }
            -notrace - -nojournal - -nolog {}
            -mode - -source - -journal - -log {
                if {$i + 1 >= [llength $argv]} {
                    usage "Missing value for option '$arg'."
                }
                dict set options [string range $arg 1 end] [lindex $argv [incr i]]
            }
            -tclargs {
                dict set options tclargs [lrange $argv [expr {$i + 1}] end]
                break
            }
            default { usage "Unknown option '$arg'." }
        }
    }
    set design [file join $::standin::home demo-design.tcl]
    if {[info exists ::env(ZAR_VIVADO_DESIGN)] && $::env(ZAR_VIVADO_DESIGN) ne ""} {
        set design $::env(ZAR_VIVADO_DESIGN)
    }
    if {[catch {::standin::design::read_file $design} message]} {
        usage $message
    }
    if {$version} {
        foreach line [::standin::session::version_header] {
            puts $line
        }
        exit 0
    }
    # Only a Vivado that serves (not the version query) dies on request.
    ::standin::fault::arm
    set ::argv [dict get $options tclargs]
    set ::argc [llength $::argv]
    switch -- [dict get $options mode] {
        tcl - batch { ::standin::tclmode::run $options }
        gui { ::standin::app::run [dict get $options tclargs] }
        default { usage "Unknown mode '[dict get $options mode]'." }
    }
}

::standin::main $argv
