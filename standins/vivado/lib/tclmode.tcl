# The private Vivado in Tcl mode: sources the -source script (the program's
# start script, whose shell server then serves the program), then takes Tcl
# lines from its standard input, as Vivado's Tcl prompt does, and ends at the
# end of that input (so it never outlives the program that started it).

namespace eval ::standin::tclmode {}

proc ::standin::tclmode::run {options} {
    if {[dict get $options log] ne ""} {
        ::standin::msg::open_log [dict get $options log]
    }
    if {[dict get $options journal] ne ""} {
        set journal [open [dict get $options journal] w]
        puts $journal "# Stand-in Vivado journal"
        close $journal
    }
    ::standin::say "****** Vivado v[::standin::session::version] (64-bit), stand-in"
    fconfigure stdin -blocking 0
    fileevent stdin readable ::standin::tclmode::prompt
    set script [dict get $options source]
    if {$script ne ""} {
        ::standin::say "source $script"
        if {[catch {uplevel #0 [list source $script]} message]} {
            ::standin::say $message
        }
    }
    vwait ::standin::done
    exit 0
}

proc ::standin::tclmode::prompt {} {
    if {[catch {gets stdin line} count] || $count < 0} {
        if {[eof stdin]} {
            exit 0
        }
        return
    }
    catch {uplevel #0 $line} result
    if {$result ne ""} {
        ::standin::say $result
    }
}
