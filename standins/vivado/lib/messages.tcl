# Vivado's message forms. A failing command raises "ERROR: [id] text"; a
# warning is printed on the console, or, while the Vivado-side application
# serves a command, put in front of the command's reply.

namespace eval ::standin::msg {
    # The -log file, or "".
    variable log ""
    # While set, warnings are kept for the reply instead of printed.
    variable collecting 0
    variable warnings {}
}

# A console line (and into the -log file).
proc ::standin::say {text} {
    puts stdout $text
    flush stdout
    if {$::standin::msg::log ne ""} {
        puts $::standin::msg::log $text
        flush $::standin::msg::log
    }
}

proc ::standin::fail {id text} {
    return -code error "ERROR: \[$id\] $text"
}

proc ::standin::warn {id text} {
    set line "WARNING: \[$id\] $text"
    if {$::standin::msg::collecting} {
        lappend ::standin::msg::warnings $line
    } else {
        ::standin::say $line
    }
}

proc ::standin::note {id text} {
    ::standin::say "INFO: \[$id\] $text"
}

proc ::standin::msg::open_log {path} {
    variable log
    set log [open $path w]
}

# Runs a command line as a served command: its reply text in Vivado's forms.
proc ::standin::msg::serve {line} {
    variable collecting
    variable warnings
    set collecting 1
    set warnings {}
    set code [catch {uplevel #0 $line} result]
    set collecting 0
    if {$code == 1} {
        if {![string match "ERROR:*" $result]} {
            set result "ERROR: $result"
        }
        return $result
    }
    return [join [concat $warnings [list $result]] \n]
}
