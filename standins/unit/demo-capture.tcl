# The main job's demonstration, sourced by the Drune Client edition once its
# window is up (-source), with the demo project loaded (-project): it logs
# in to the stand-in unit on this computer, takes session 1, sends the
# project to the unit and runs one capture, whose waves the Design Debugging
# page then shows. Each step is told on the Tcl console and on the terminal
# the program was started from.
#
# The password comes from ZAR_DEMO_PASSWORD ("demo" when it is not set, the
# password of the demo unit's user) and is never printed.

namespace eval demo {
    variable address 127.0.0.1
    variable user demo
    variable session 1
    variable captureUnit {Capture Unit 1}
}

proc demo::say {text} {
    puts "Demo: $text"
    # And on the program's error output, through a redirection of exec,
    # which opens it as it is, appending when it is a file (a pipe or a
    # terminal takes it as well). Opened by Tcl's own open, a terminal is
    # put into raw mode and left so: no echo, no line editing, and Ctrl+C a
    # plain character that no longer stops the job.
    catch {exec cat << "Demo: $text\n" >> /dev/stderr}
}

# Runs one command of the script command tree; a failure is told and ends
# the demonstration.
proc demo::step {what args} {
    if {[catch {uplevel 1 $args} result]} {
        demo::say "$what failed: $result"
        return -code return
    }
    return $result
}

# Polls a command until it answers one of the awaited texts, at most the
# given number of seconds; the last answer is the result.
proc demo::await {seconds awaited args} {
    set answer {}
    for {set i 0} {$i < $seconds * 10} {incr i} {
        if {[catch {uplevel 1 $args} answer]} {
            set answer "failed: $answer"
        }
        if {$answer in $awaited} {
            break
        }
        after 100
    }
    return $answer
}

proc demo::run {} {
    variable address
    variable user
    variable session
    variable captureUnit
    set password demo
    if {[info exists ::env(ZAR_DEMO_PASSWORD)] && $::env(ZAR_DEMO_PASSWORD) ne {}} {
        set password $::env(ZAR_DEMO_PASSWORD)
    }

    set_property context drune
    demo::step "Logging in to the unit at $address as $user" execute connect $address $user $password
    demo::say "logged in to the stand-in unit at $address as $user"
    demo::step "Taking session $session" execute session.connect $session
    demo::step "Sending the project to the unit" execute session.ip.connect
    set valid [demo::await 30 {true} execute session.ip.valid]
    if {$valid ne {true}} {
        demo::say "the unit did not take the project's debug IP as valid ($valid)"
        return
    }
    demo::say "session $session connected, the debug IP is valid"

    demo::step "Opening the Design Debugging page" select_design_debugging
    demo::step "Selecting $captureUnit" select_debugging_cu $captureUnit
    demo::step "Starting the capture" start_single_capture
    demo::say "capture started"
    set status [demo::await 60 {Done} get_capture_status]
    if {$status ne {Done}} {
        demo::say "the capture did not finish: $status"
        return
    }
    demo::say "capture done: the Design Debugging page shows its waves"
}

demo::run
