# Rewires probe pins of data group <dgIndex> of capture unit <cuIndex> of the
# debug core <ipInstanceName>: the pin that oldNets(i) drives (or the pin
# named pinNames(i)) is disconnected and connected to newNets(i). Cells whose
# LUT sites would be shared by two drivers after the change are unplaced
# first. Returns one line of key=value pairs.

set success 1
set conflictCntr 0
set errCode 0
set errMsg ""

set oldNets { <oldNets> }
set pinNames { <pinNames> }
set newNets { <newNets> }

proc FindProbePins {oldNets pinNames} {
    set ipPins [list]
    for {set i 0} {$i < [llength $pinNames]} {incr i} {
        set probedNet [lindex $oldNets $i]
        set pinName [lindex $pinNames $i]
        set probeNet ""
        if {[string first const0_ $probedNet] >= 0} {
            set probedNet [string map {const0_ {}} $probedNet]
            set probeNet [get_nets -quiet *<ipInstanceName>/$probedNet]
        } else {
            set probeNet [filter -quiet [get_nets -quiet -segments $probedNet] { NAME =~*<ipInstanceName>/cu<cuIndex>_dg<dgIndex>_* }]
        }
        if {$probeNet ne "" && [get_property PIN_COUNT [lindex $probeNet 0]] == 0} {
            set probeNet ""
        }
        if {$probeNet eq ""} {
            set pin [get_pins -quiet -hierarchical -filter "NAME =~*<ipInstanceName>/$pinName"]
            if {$pin ne ""} {
                lappend ipPins $pin
            }
            continue
        }
        set candidates [get_pins -quiet -of_objects [get_nets $probeNet] -filter { NAME =~*<ipInstanceName>/cu<cuIndex>_dg<dgIndex>_* }]
        foreach candidate $candidates {
            set at [string last $pinName $candidate]
            if {$at >= 0 && [string range $candidate $at end] eq $pinName} {
                lappend ipPins $candidate
                break
            }
        }
    }
    return $ipPins
}

proc IpPinToDstPins {ipPin} {
    return [get_pins -quiet -leaf -of_objects [get_nets -quiet -of_objects [get_pins $ipPin]] -filter {DIRECTION==IN}]
}

proc TangledBels {bel} {
    return [get_bels -quiet [regsub -all {\d+LUT$} $bel *LUT]]
}

proc FixRoutingConflicts {ipPins} {
    global conflictCntr
    set conflictCntr 0
    foreach ipPin $ipPins {
        foreach pin [IpPinToDstPins $ipPin] {
            set cell [get_cells -quiet -of_objects [get_pins $pin]]
            if {$cell eq ""} {
                continue
            }
            set bel [get_bels -quiet -of_objects [get_cells $cell]]
            if {$bel eq ""} {
                continue
            }
            set bels [TangledBels $bel]
            if {$bels eq ""} {
                continue
            }
            set cells [get_cells -quiet -of_objects [get_bels $bels]]
            set drivers [list]
            foreach net [get_nets -quiet -of_objects [get_cells $cells]] {
                foreach driver [get_pins -quiet -leaf -of_objects [get_nets $net] -filter {DIRECTION==OUT}] {
                    lappend drivers $driver
                }
            }
            set drivers [string map {"{" "" "}" ""} $drivers]
            set shared 0
            foreach driver $drivers {
                if {[llength [lsearch -all -exact $drivers $driver]] >= 2} {
                    set shared 1
                    break
                }
            }
            if {$shared} {
                unplace_cell [get_cells $cells]
                incr conflictCntr
            }
        }
    }
    if {$conflictCntr > 0} {
        puts "# Fixed $conflictCntr routing conflicts."
    } else {
        puts "# No routing conflicts found."
    }
}

proc DisconnectProbes {ipPins} {
    if {[llength $ipPins] > 0} {
        disconnect_net -prune -objects [get_pins $ipPins]
    }
}

proc CreateGoundNet {} {
    if {[get_nets <const0> -quiet] eq ""} {
        if {[get_cells GND -quiet] eq ""} {
            create_cell -reference GND GND
        }
        create_net <const0>
        connect_net -net <const0> -objects GND/G
    }
}

proc ConnectProbes {ipPins oldNets newNets} {
    for {set i 0} {$i < [llength $ipPins]} {incr i} {
        set pin [lindex $ipPins $i]
        set newNet [lindex $newNets $i]
        if {[string first const0_ $newNet] >= 0} {
            set newNet <const0>
        }
        connect_net -hier -net [get_nets $newNet] -objects [get_pins $pin]
        puts "   [lindex $oldNets $i] -> $newNet on $pin"
    }
}

proc ReconnectProbes {oldNets pinNames newNets} {
    puts "Reconnecting probes of capture unit <cuIndex>, data group <dgIndex>"
    puts "   old nets: $oldNets"
    puts "   new nets: $newNets"
    current_instance -quiet
    puts "Detecting matching IP pins..."
    set ipPins [FindProbePins $oldNets $pinNames]
    FixRoutingConflicts $ipPins
    DisconnectProbes $ipPins
    CreateGoundNet
    ConnectProbes $ipPins $oldNets $newNets
}

ReconnectProbes $oldNets $pinNames $newNets

return "success=$success,conflictCntr=$conflictCntr,errCode=$errCode,errMsg=$errMsg"
