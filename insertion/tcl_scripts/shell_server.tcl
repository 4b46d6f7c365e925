# The Vivado side of the program's shell link. The start script sets
# clientIpAddress, clientPortNr and clientToken before this text.
#
# Vivado listens on the loopback address, connects back to the program and
# announces its port there (with the token), then serves one client: the
# first line of a connection must be the token; after it every line is a Tcl
# command, evaluated here, and answered with its result (or its error
# message) followed by an end line: the unit-separator character and the
# number of the line answered, counted from 1. The end line lets the program
# drop the reply of a command that it stopped waiting for.

proc SockAccept {sock addr port} {
    global server
    # One client only; the listening socket closes once it has linked.
    if {[info exists server(client)]} {
        close $sock
        return
    }
    puts "Accept connection from $addr port $port"
    set server(addr,$sock) [list $addr $port]
    set server(linked,$sock) 0
    fconfigure $sock -buffering line
    fileevent $sock readable [list Server $sock]
}

proc Server {sock} {
    global server clientToken
    if {[catch {gets $sock line} count] || $count < 0} {
        close $sock
        puts "Closed connection $server(addr,$sock)"
        set linked $server(linked,$sock)
        unset server(addr,$sock) server(linked,$sock)
        # A stranger that failed the token does not end Vivado.
        if {$linked} {
            exit
        }
        return
    }
    if {!$server(linked,$sock)} {
        if {$line ne $clientToken} {
            puts "Refused connection $server(addr,$sock)"
            close $sock
            unset server(addr,$sock) server(linked,$sock)
            return
        }
        set server(linked,$sock) 1
        set server(client) $sock
        set server(answered) 0
        close $server(listen)
        return
    }
    puts $line
    # On failure the error message is the reply: the caller tells failure
    # by its text.
    catch {uplevel #0 $line} result
    incr server(answered)
    puts -nonewline $sock "$result\n\x1f$server(answered)\n"
    flush $sock
}

set server(listen) [socket -server SockAccept -myaddr 127.0.0.1 0]
set serverPortNr [lindex [fconfigure $server(listen) -sockname] end]
puts "Started TCP server on port $serverPortNr"
set backConnection [socket $clientIpAddress $clientPortNr]
puts $backConnection "$clientToken $serverPortNr"
flush $backConnection
close $backConnection
vwait forever
