# The datagrams between the program and the Vivado-side application, in Qt's
# data-stream form (big-endian): a text is a 32-bit byte count and UTF-16
# characters (the count 0xFFFFFFFF for a null text), integers are signed
# 32- or 64-bit, a bool one byte, an id 16 raw bytes. Every datagram starts
# with the protocol identifier (a text) and the 32-bit message type.

namespace eval ::standin::datagram {
    variable protocolId cac9be7e-9aac-46e1-9676-c7082608d6a1
    variable types {query 0 raise 1 link 2 closing 3 announcement 128 raise_ack 129 link_ack 130}
}

proc ::standin::datagram::text {value} {
    binary scan [encoding convertto unicode $value] t* units
    set bytes [binary format S* $units]
    return [binary format I [string length $bytes]]$bytes
}

proc ::standin::datagram::id_bytes {id} {
    return [binary format H* [string map {- {}} $id]]
}

proc ::standin::datagram::header {type} {
    variable protocolId
    variable types
    return [text $protocolId][binary format I [dict get $types $type]]
}

proc ::standin::datagram::query {pid address host id} {
    return [header query][binary format W $pid][text $address][text $host][id_bytes $id]
}

proc ::standin::datagram::target {type pid address} {
    return [header $type][binary format W $pid][text $address]
}

proc ::standin::datagram::link {pid address addresses port} {
    set bytes [target link $pid $address][binary format I [llength $addresses]]
    foreach entry $addresses {
        append bytes [text $entry]
    }
    return $bytes[binary format I $port]
}

# A reader over one datagram: each call takes the next field.
proc ::standin::datagram::reader {bytes} {
    return [dict create bytes $bytes at 0]
}

proc ::standin::datagram::take {readerVar kind} {
    upvar 1 $readerVar reader
    set bytes [dict get $reader bytes]
    set at [dict get $reader at]
    switch -- $kind {
        text {
            if {![binary scan $bytes @${at}Iu count]} {
                error "datagram too short"
            }
            incr at 4
            if {$count == 0xFFFFFFFF} {
                set value ""
            } else {
                set raw [string range $bytes $at [expr {$at + $count - 1}]]
                if {[string length $raw] != $count} {
                    error "datagram too short"
                }
                binary scan $raw Su* units
                set value [encoding convertfrom unicode [binary format t* $units]]
                incr at $count
            }
        }
        int32 { set ok [binary scan $bytes @${at}I value]; incr at 4 }
        int64 { set ok [binary scan $bytes @${at}W value]; incr at 8 }
        bool { set ok [binary scan $bytes @${at}c value]; incr at 1 }
        id {
            set ok [binary scan $bytes @${at}H32 hex]
            set ok [expr {$ok && [string length $hex] == 32}]
            set value [string range $hex 0 7]-[string range $hex 8 11]-[string range $hex 12 15]-[string range $hex 16 19]-[string range $hex 20 end]
            incr at 16
        }
    }
    if {[info exists ok] && !$ok} {
        error "datagram too short"
    }
    dict set reader at $at
    return $value
}

# {type fields} of a datagram the program sent, or "" when it is not one.
proc ::standin::datagram::decode {bytes} {
    variable protocolId
    variable types
    set reader [reader $bytes]
    if {[catch {
        set id [take reader text]
        set number [take reader int32]
    }] || $id ne $protocolId} {
        return ""
    }
    set type ""
    dict for {name value} $types {
        if {$value == $number} {
            set type $name
        }
    }
    if {[catch {
        switch -- $type {
            announcement {
                set fields [dict create word [take reader int32] project [take reader text]]
                dict set fields pid [take reader int64]
                dict set fields address [take reader text]
                dict set fields host [take reader text]
                dict set fields id [take reader id]
            }
            closing - raise_ack {
                set fields [dict create pid [take reader int64] address [take reader text]]
            }
            link_ack {
                set fields [dict create pid [take reader int64] address [take reader text]]
                dict set fields success [take reader bool]
            }
            default { return "" }
        }
    }]} {
        return ""
    }
    return [list $type $fields]
}
