# The Vivado-side application, as it would run inside the user's Vivado.
#
# It finds the program instances on this machine by datagrams: it sends its
# queries and requests to the program's port (45456 unless -program_port)
# at 127.0.0.1 and receives their datagrams on its own port (45457 unless
# -listen_port; 0 lets the system choose). It serves the program's command
# channel on 127.0.0.1 at a port the system chooses: one reply per command
# line, "zarnith_pong" for "zarnith_ping", "close_server" ends the link,
# every other line runs as a Tcl command of this Vivado.
#
# Its buttons are lines on the standard input:
#   query                    ask the program instances to announce themselves
#   link <pid> <address>     ask that instance to link to this Vivado (the
#                            button labelled with the edition's title)
#   raise <pid> <address>    ask that instance to come to the front
#   drop                     close the command channel
#   exit                     end Vivado (as does the end of the input)
# With -auto_link it links to the first instance that announces itself.
# What happens is printed as one line each (a Tcl list):
#   standin ports <datagram port> <command port>
#   announcement <pid> <address> <project> <host> <id>
#   link_ack <pid> <success>, raise_ack <pid>, closing <pid>
#   client connected, client closed, command <the line as it came>

namespace eval ::standin::app {
    variable programPort 45456
    variable listenPort 45457
    variable autoLink 0
    variable linked 0
    variable udp
    variable server
    variable commandPort
    variable client ""
}

proc ::standin::app::run {arguments} {
    variable programPort
    variable listenPort
    variable autoLink
    variable udp
    variable server
    variable commandPort
    for {set i 0} {$i < [llength $arguments]} {incr i} {
        switch -- [lindex $arguments $i] {
            -program_port { set programPort [lindex $arguments [incr i]] }
            -listen_port { set listenPort [lindex $arguments [incr i]] }
            -auto_link { set autoLink 1 }
            default { ::standin::usage "Unknown application option '[lindex $arguments $i]'." }
        }
    }
    if {[catch {package require udp} message]} {
        ::standin::usage "The Vivado-side application needs Tcl's udp package (Debian: tcl-udp): $message"
    }
    set udp [expr {$listenPort == 0 ? [udp_open] : [udp_open $listenPort reuse]}]
    fconfigure $udp -buffering none -translation binary -remote [list 127.0.0.1 $programPort]
    fileevent $udp readable ::standin::app::datagram
    set server [socket -server ::standin::app::accept -myaddr 127.0.0.1 0]
    set commandPort [lindex [fconfigure $server -sockname] end]
    event [list standin ports [fconfigure $udp -myport] $commandPort]
    fconfigure stdin -blocking 0
    fileevent stdin readable ::standin::app::button
    query
    vwait ::standin::done
    exit 0
}

proc ::standin::app::event {words} {
    puts stdout $words
    flush stdout
}

proc ::standin::app::send {bytes} {
    variable udp
    puts -nonewline $udp $bytes
    flush $udp
}

proc ::standin::app::query {} {
    set id [format %08x-%04x-4%03x-8%03x-%012llx [expr {int(rand() * 0xFFFFFFFF)}] \
                [expr {int(rand() * 0xFFFF)}] [expr {int(rand() * 0xFFF)}] [expr {int(rand() * 0xFFF)}] \
                [expr {wide(rand() * 0xFFFFFFFFFFFF)}]]
    send [::standin::datagram::query [pid] 127.0.0.1 [info hostname] $id]
}

proc ::standin::app::link {instancePid address} {
    variable commandPort
    send [::standin::datagram::link $instancePid $address [list 127.0.0.1] $commandPort]
}

proc ::standin::app::datagram {} {
    variable udp
    variable autoLink
    variable linked
    set message [::standin::datagram::decode [read $udp]]
    if {$message eq ""} {
        return
    }
    lassign $message type fields
    switch -- $type {
        announcement {
            event [list announcement [dict get $fields pid] [dict get $fields address] \
                       [dict get $fields project] [dict get $fields host] [dict get $fields id]]
            if {$autoLink && !$linked} {
                set linked 1
                link [dict get $fields pid] [dict get $fields address]
            }
        }
        link_ack { event [list link_ack [dict get $fields pid] [dict get $fields success]] }
        raise_ack { event [list raise_ack [dict get $fields pid]] }
        closing { event [list closing [dict get $fields pid]] }
    }
}

proc ::standin::app::button {} {
    if {[catch {gets stdin line} count] || $count < 0} {
        if {[eof stdin]} {
            exit 0
        }
        return
    }
    set words [split [string trim $line]]
    switch -- [lindex $words 0] {
        query { query }
        link { link [lindex $words 1] [lindex $words 2] }
        raise { send [::standin::datagram::target raise [lindex $words 1] [lindex $words 2]] }
        drop { drop }
        exit { exit 0 }
    }
}

proc ::standin::app::accept {sock address port} {
    variable client
    # A program that links again replaces the link it had.
    drop
    set client $sock
    fconfigure $sock -buffering none -translation lf -encoding utf-8 -blocking 1
    fileevent $sock readable [list ::standin::app::command $sock]
    event [list client connected]
}

proc ::standin::app::drop {} {
    variable client
    if {$client ne ""} {
        catch {close $client}
        set client ""
        event [list client closed]
    }
}

proc ::standin::app::command {sock} {
    variable client
    if {[catch {gets $sock line} count] || $count < 0} {
        if {$sock eq $client} {
            drop
        } else {
            catch {close $sock}
        }
        return
    }
    if {$line eq "zarnith_ping"} {
        set reply zarnith_pong
    } elseif {$line eq "close_server"} {
        drop
        return
    } else {
        event "command $line"
        set reply [::standin::msg::serve $line]
    }
    # One write per reply.
    if {[catch {puts -nonewline $sock "$reply\n"}]} {
        drop
    }
}
