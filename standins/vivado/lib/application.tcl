# The Vivado-side application, as it would run inside the user's Vivado.
#
# It finds the program instances on this machine by datagrams: it sends its
# queries and requests to the program's port (45456 unless -program_port)
# at 127.0.0.1 and receives their datagrams on its own port (45457 unless
# -listen_port; 0 lets the system choose). It serves the program's command
# channel on 127.0.0.1 at a port the system chooses: one reply per command
# line, "zarnith_pong" for "zarnith_ping", "close_server" ends the link,
# every other line runs as a Tcl command of this Vivado. Every account of
# the machine reaches a port on 127.0.0.1, and a line runs with this
# user's rights: only a connection whose socket belongs to the user this
# Vivado runs as (as the kernel lists it in /proc/net/tcp and tcp6) is
# served; any other is closed as soon as that is known, and the program's
# link stays. Connections are told outside the accept, many from one read
# of the tables, so that others' connections never hold up the program's.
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
#   client refused <address> <port>: a connection of another account, or
#   of one whose user cannot be told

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

# This process's effective user.
proc ::standin::app::own_uid {} {
    set file [open /proc/self/status r]
    set status [read $file]
    close $file
    foreach line [split $status \n] {
        if {[string match "Uid:*" $line]} {
            return [lindex $line 2]
        }
    }
    return ""
}

# An IPv4 address as /proc/net/tcp writes it: one word in the machine's
# order, in hexadecimal.
proc ::standin::app::proc_word {address} {
    set bytes [split $address .]
    if {$::tcl_platform(byteOrder) eq "littleEndian"} {
        set bytes [lreverse $bytes]
    }
    return [format %02X%02X%02X%02X {*}$bytes]
}

# The connections to this channel (127.0.0.1:commandPort) as the kernel
# lists them in a table, /proc/net/tcp or tcp6, from one read: what is
# found is added to two dicts, uids (each caller's end, "address port", to
# the user who holds it, for the sockets listed as established with an
# inode; an entry without one is the kernel's own and names no user) and
# closing (the callers' ends whose connection this channel's end lists as
# closing: the caller has closed it). The tables hold every socket of the
# machine, time-wait entries included, and grow large when others make many
# connections: only the places where this channel's end stands are looked
# at, and only an established connection's line is taken apart.
proc ::standin::app::read_connections {table uidsVar closingVar} {
    variable commandPort
    upvar $uidsVar uids $closingVar closing
    set word [proc_word 127.0.0.1]
    set end [format [expr {$table eq "/proc/net/tcp" ? "%s:%04X" : "0000000000000000FFFF0000%s:%04X"}] \
                 $word $commandPort]
    if {[catch {open $table r} file]} {
        return
    }
    set text [read $file]
    close $file
    # Every end in the table is as long as this one; a line reads
    # "<number>: <local end> <remote end> <state> ... <uid> ... <inode> ...".
    set length [string length $end]
    set at 0
    while {[set at [string first $end $text $at]] >= 0} {
        set next [expr {$at + $length}]
        if {[string index $text [expr {$at - 2}]] eq ":"} {
            # This channel's end of a connection: the caller's end follows.
            set state [string range $text [expr {$next + $length + 2}] [expr {$next + $length + 3}]]
            if {$state ne "01"} {
                set caller [caller_end [string range $text [expr {$next + 1}] [expr {$next + $length}]]]
                if {$caller ne ""} {
                    dict set closing $caller 1
                }
            }
        } elseif {[string range $text [expr {$next + 1}] [expr {$next + 2}]] eq "01"} {
            # The caller's socket of an established connection, its end
            # before this one.
            set lineEnd [string first \n $text $next]
            if {$lineEnd < 0} {
                set lineEnd [string length $text]
            }
            set fields [regexp -all -inline {\S+} [string range $text [expr {$next + 4}] $lineEnd]]
            set caller [caller_end [string range $text [expr {$at - $length - 1}] [expr {$at - 2}]]]
            if {$caller ne "" && [llength $fields] >= 6 && [lindex $fields 5] ne "0"} {
                dict set uids $caller [lindex $fields 3]
            }
        }
        set at $next
    }
}

# "127.0.0.1 4711" for an IPv4 end as /proc/net/tcp and tcp6 write it
# ("0100007F:1267"); "" for any other.
proc ::standin::app::caller_end {end} {
    if {![regexp {^(?:0000000000000000FFFF0000)?([0-9A-F]{8}):([0-9A-F]{4})$} $end -> address port]} {
        return ""
    }
    set bytes [list]
    foreach {high low} [split $address ""] {
        lappend bytes [expr 0x$high$low]
    }
    if {$::tcl_platform(byteOrder) eq "littleEndian"} {
        set bytes [lreverse $bytes]
    }
    return "[join $bytes .] [expr 0x$port]"
}

# Connections waiting for their caller to be told, by channel: address,
# port and the reads of the tables that missed it so far. They are told
# together, from one read of the tables at most every few milliseconds,
# outside the accept: the event loop goes on serving the program's link
# meanwhile, however many connections others make. A read comes a page at
# a time and a busy machine moves the tables under the reader, which may
# then miss a line: a caller not found is looked for again in a later read,
# 10 reads in all.
namespace eval ::standin::app {
    variable waiting [dict create]
    variable lookup ""
    variable quietUntil 0
    variable ownUid ""
}

# Whether the connection is gone already (reset, or no IPv4 connection):
# it has no caller to serve.
proc ::standin::app::gone {sock address} {
    return [expr {[catch {fconfigure $sock -peername}] || [catch {fconfigure $sock -error} error] ||
                  $error ne "" || ![regexp {^\d+\.\d+\.\d+\.\d+$} $address]}]
}

proc ::standin::app::refuse {sock address port} {
    catch {close $sock}
    event [list client refused $address $port]
}

proc ::standin::app::accept {sock address port} {
    variable waiting
    variable lookup
    if {[gone $sock $address]} {
        refuse $sock $address $port
        return
    }
    # Nothing of it is read until its caller is known.
    fconfigure $sock -blocking 0
    dict set waiting $sock [list $address $port 0]
    # Tcl waits for its channels with select(), which takes no descriptor
    # beyond 1023: only so many connections wait at a time. At that many
    # they are told at once, and should some still wait, those looked for
    # longest are refused.
    if {[dict size $waiting] >= 256} {
        after cancel $lookup
        look_up_callers
        dict for {sock entry} $waiting {
            if {[dict size $waiting] < 256} {
                break
            }
            if {[lindex $entry 2] > 0} {
                dict unset waiting $sock
                refuse $sock {*}[lrange $entry 0 1]
            }
        }
        return
    }
    look_up_soon 5
}

proc ::standin::app::look_up_soon {delay} {
    variable lookup
    variable quietUntil
    if {$lookup eq ""} {
        set delay [expr {max($delay, $quietUntil - [clock milliseconds])}]
        set lookup [after $delay ::standin::app::look_up_callers]
    }
}

proc ::standin::app::look_up_callers {} {
    variable waiting
    variable lookup
    variable ownUid
    set lookup ""
    if {$ownUid eq ""} {
        set ownUid [own_uid]
    }
    set started [clock milliseconds]
    set uids [dict create]
    set closing [dict create]
    # This channel listens on IPv4: its callers' sockets are in the IPv4
    # table, but for a caller of an IPv6 socket (::ffff:127.0.0.1).
    read_connections /proc/net/tcp uids closing
    set unknown 0
    dict for {sock entry} $waiting {
        set key [lrange $entry 0 1]
        if {![dict exists $uids $key] && ![dict exists $closing $key]} {
            set unknown 1
            break
        }
    }
    if {$unknown} {
        read_connections /proc/net/tcp6 uids closing
    }
    dict for {sock entry} $waiting {
        lassign $entry address port misses
        set key "$address $port"
        # The tables were read while this connection was still there (it is
        # now): the socket listed with the caller's end then was its peer.
        set gone [expr {[gone $sock $address] || [dict exists $closing $key]}]
        if {!$gone && ![dict exists $uids $key] && $misses < 9} {
            dict set waiting $sock [list $address $port [incr misses]]
            continue
        }
        dict unset waiting $sock
        # Only the program of this user: another account's lines would run
        # with this user's rights. Its connection goes, the link stays.
        if {$gone || ![dict exists $uids $key] || [dict get $uids $key] ne $ownUid} {
            refuse $sock $address $port
            continue
        }
        serve $sock
    }
    # The next read comes no sooner than this one took: however large the
    # tables grow, the event loop spends most of its time serving.
    set took [expr {[clock milliseconds] - $started}]
    if {[dict size $waiting] > 0} {
        look_up_soon [expr {max(20, $took)}]
    } else {
        variable quietUntil [expr {[clock milliseconds] + $took}]
    }
}

proc ::standin::app::serve {sock} {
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
