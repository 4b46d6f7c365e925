# Writes a new ECO identification value into the debug core
# <ipInstanceName>: the D input of register bit i is tied to <const1> or
# <const0> as netDict says, the clock enables to <const1>. Returns one line
# of key=value pairs.

set success 1
set ID_WIDTH 16
set foundEcoReg 0
set freshIpInsertion 0
set errCode 0
set errMsg ""
set nets [list]

set netDict [dict create <newId>]

proc FindEcoRegCells {} {
    return [get_cells -quiet -hierarchical -filter {NAME=~*<ipInstanceName>/*/reg_eco_id_reg[*]}]
}

proc FindDPins {ecoRegCells} {
    return [get_pins -of_objects [get_cells $ecoRegCells] -filter {DIRECTION==IN && NAME=~*/D}]
}

proc FindCEPins {ecoRegCells} {
    return [get_pins -of_objects [get_cells $ecoRegCells] -filter {DIRECTION==IN && NAME=~*/CE}]
}

proc NetsFromPins {pins} {
    return [get_nets -of_objects [get_pins $pins]]
}

proc AllNetsGNDedOrVCCed {netList} {
    if {[llength $netList] == 0} {
        return 0
    }
    foreach net $netList {
        if {![string match {*<const0>*} $net] && ![string match {*<const1>*} $net]} {
            return 0
        }
    }
    return 1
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

proc CreatePowerNet {} {
    if {[get_nets <const1> -quiet] eq ""} {
        if {[get_cells VCC -quiet] eq ""} {
            create_cell -reference VCC VCC
        }
        create_net <const1>
        connect_net -net <const1> -objects VCC/P
    }
}

proc DisconnectPins {pins} {
    disconnect_net -prune -objects [get_pins $pins]
}

# reg_eco_id_reg[12]/D gives 12.
proc FindEcoPinIndex {pin} {
    set first [expr {[string first reg_eco_id_reg $pin] + [string length reg_eco_id_reg] + 1}]
    set last [expr {[string first /D $pin] - 2}]
    return [string range $pin $first $last]
}

proc ConnectDPins {pins netDict} {
    global ID_WIDTH
    foreach pin [lrange $pins 0 [expr {$ID_WIDTH - 1}]] {
        set index [FindEcoPinIndex $pin]
        set net [dict get $netDict $index]
        connect_net -hier -net [get_nets $net] -objects [get_pins $pin]
    }
}

proc SetEcoIdFromDict {pins netDict} {
    DisconnectPins $pins
    ConnectDPins $pins $netDict
}

proc ForceCEPins {pins} {
    global ID_WIDTH
    foreach pin [lrange $pins 0 [expr {$ID_WIDTH - 1}]] {
        connect_net -hier -net [get_nets <const1>] -objects [get_pins $pin]
    }
}

proc ForceClockEnable {ecoRegCells} {
    set pins [FindCEPins $ecoRegCells]
    if {[llength $pins] > 0} {
        DisconnectPins $pins
        ForceCEPins $pins
    }
}

proc SetEcoId {netDict} {
    global foundEcoReg freshIpInsertion nets
    set ecoRegCells [FindEcoRegCells]
    if {[llength $ecoRegCells] == 0} {
        return
    }
    set foundEcoReg 1
    CreateGoundNet
    CreatePowerNet
    set pins [FindDPins $ecoRegCells]
    set nets [NetsFromPins $pins]
    set freshIpInsertion [AllNetsGNDedOrVCCed $nets]
    SetEcoIdFromDict $pins $netDict
    ForceClockEnable $ecoRegCells
}

SetEcoId $netDict

return "success=$success,foundEcoReg=$foundEcoReg,freshIpInsertion=$freshIpInsertion,errCode=$errCode,errMsg=$errMsg"
