# Reads the nets on the D inputs of the ECO identification registers of the
# debug core <ipInstanceName>. Returns one line of key=value pairs.

set success 1
set ID_WIDTH 16
set foundEcoReg 0
set freshIpInsertion 0
set errCode 0
set errMsg ""
set nets [list]

proc FindEcoRegCells {} {
    return [get_cells -quiet -hier {*reg_eco_id_reg[*]}]
}

proc FindDPins {ecoRegCells} {
    return [get_pins -of_objects [get_cells $ecoRegCells] -filter {DIRECTION==IN && NAME=~*/D}]
}

proc NetsFromPins {pins} {
    return [get_nets -of_objects [get_pins $pins]]
}

# A core that was never changed by an ECO has its identification inputs on
# the ground and power nets only.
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

proc GetEcoIdNets {} {
    global foundEcoReg freshIpInsertion nets
    current_instance
    current_instance [get_cells -hierarchical {*<ipInstanceName>}]
    set ecoRegCells [FindEcoRegCells]
    if {[llength $ecoRegCells] > 0} {
        set foundEcoReg 1
        set pins [FindDPins $ecoRegCells]
        set nets [NetsFromPins $pins]
        set freshIpInsertion [AllNetsGNDedOrVCCed $nets]
    }
    current_instance
}

GetEcoIdNets

return "success=$success,foundEcoReg=$foundEcoReg,freshIpInsertion=$freshIpInsertion,nets=$nets,errCode=$errCode,errMsg=$errMsg"
