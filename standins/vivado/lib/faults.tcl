# A Vivado that dies in the middle of a run, on request of the design file
# (tests of what the program does when its Vivado goes away):
#
#   pid_file /path/vivado.pid   ;# the process id is written there at start
#   die_at {launch_runs ...}    ;# the first call of any of these commands
#                               ;# kills the process with SIGKILL
#   hang_at {update_design ...} ;# the first call of any of these stops
#                               ;# answering (for a test to kill it there)
#
# The death is a real one (the kernel's SIGKILL, as when Vivado crashes or
# is killed by the user): no reply, no exit code of its own, sockets and
# pipes closed by the system.

namespace eval ::standin::fault {}

proc ::standin::fault::arm {} {
    set pidFile [::standin::design::setting pid_file {}]
    if {$pidFile ne ""} {
        # Written whole under another name, then renamed: a reader never
        # sees half a number.
        set partial $pidFile.part
        set channel [open $partial w]
        puts $channel [pid]
        close $channel
        file rename -force $partial $pidFile
    }
    foreach command [::standin::design::setting die_at {}] {
        if {[info commands ::$command] eq ""} {
            puts stderr "stand-in Vivado: no command '$command' to die at"
            continue
        }
        trace add execution ::$command enter [list ::standin::fault::die $command]
    }
    foreach command [::standin::design::setting hang_at {}] {
        if {[info commands ::$command] eq ""} {
            puts stderr "stand-in Vivado: no command '$command' to hang at"
            continue
        }
        trace add execution ::$command enter [list ::standin::fault::hang $command]
    }
}

proc ::standin::fault::die {command args} {
    puts stderr "stand-in Vivado: killed at $command"
    flush stderr
    exec kill -KILL [pid]
    # Not reached; should the signal be late, nothing more is served.
    after 10000
    exit 137
}

# The command never returns: nothing more is answered. The end of the
# standard input still ends the process (a program that goes away takes its
# Vivado with it), and ten minutes on a Vivado nobody killed goes by itself.
proc ::standin::fault::hang {command args} {
    puts stderr "stand-in Vivado: hanging at $command"
    flush stderr
    after 600000 {exit 1}
    vwait ::standin::fault::never
}
