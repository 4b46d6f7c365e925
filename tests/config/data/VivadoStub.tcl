# Just enough of Vivado's device commands for the database generator, over a
# small model, so that tclsh can run the generator: its output must be what
# the reader expects. Objects are plain texts "<kind>:<key>".

set ::stubParts {
    {xc7a35tcpg236-1 artix7 xc7a35t cpg236 -1}
    {xc7a35tcpg236-2 artix7 xc7a35t cpg236 -2}
    {xcvu27p-fsga2577-2-e virtexuplus58g xcvu27p fsga2577 -2}
    {xcvp1202-vsva2785-2MP-e-S versalpremium xcvp1202 vsva2785 -2MP}
}
# device-package -> {slr count} {site types} {location pin-function bank general-purpose}...
set ::stubDevices {
    xc7a35t-cpg236 {
        1 {GTPE2_CHANNEL}
        {{W5 IO_L12P_T1_MRCC_34 34 1} {V5 IO_L12N_T1_MRCC_34 34 1}
         {B4 MGTPTXP0_216 216 0} {A4 MGTPTXN0_216 216 0}
         {B8 MGTPRXP1_216 216 0} {A8 MGTPRXN1_216 216 0}
         {F6 MGTREFCLK0P_216 216 0} {E6 MGTREFCLK0N_216 216 0}
         {G7 MGTAVCC_216 216 0} {H1 GND {} 0} {K10 CCLK_0 0 0}}
    }
    xcvu27p-fsga2577-2 {
        2 {GTYE4_CHANNEL GTM_DUAL}
        {{AA1 IO_L1P_T0L_N0_DBC_70 70 1}
         {BB3 MGTYTXP3_128 128 0} {BB4 MGTYTXN3_128 128 0}
         {CC1 GTM_TXP0_230 230 0} {CC2 GTM_REFCLKP0_230 230 0}}
    }
    xcvp1202-vsva2785 {
        1 {GTYP_QUAD}
        {{D1 GTYP_RXN2_103 103 0} {D2 GTYP_REFCLKP1_103 103 0}
         {E1 GTM_TXP1_202 202 0} {F1 IO_L0P_XCC_N0P0_M0P0_700 700 1}}
    }
}
set ::stubBankTypes {34 BT_HIGH_RANGE 70 BT_HIGH_PERFORMANCE 700 BT_XP}
set ::stubDesign ""

proc stub_device {} {
    foreach {key value} $::stubDevices {
        if {[string match "$key*" $::stubDesign]} {
            return $value
        }
    }
    error "no design open"
}

proc stub_args {argList} {
    set rest {}
    set skip 0
    foreach a $argList {
        if {$skip} { set skip 0; continue }
        switch -- $a {
            -quiet { }
            -filter - -of_objects - -part { set skip 1 }
            default { lappend rest $a }
        }
    }
    return $rest
}

proc get_parts {args} {
    set pattern [lindex [stub_args $args] 0]
    set result {}
    foreach p $::stubParts {
        if {[string match $pattern [lindex $p 0]]} {
            lappend result "part:[lindex $p 0]"
        }
    }
    return $result
}

proc link_design {args} {
    set i [lsearch $args -part]
    set part [lindex $args [expr {$i + 1}]]
    foreach p $::stubParts {
        if {[lindex $p 0] eq $part} {
            set ::stubDesign "[lindex $p 2]-[lindex $p 3]-[string trimleft [lindex $p 4] -]"
            return
        }
    }
    error "unknown part $part"
}

proc close_design {args} {
    set ::stubDesign ""
}

proc get_package_pins {args} {
    set result {}
    set i 0
    foreach pin [lindex [stub_device] 2] {
        lappend result "pin:$i"
        incr i
    }
    return $result
}

proc get_iobanks {args} {
    set bank [lindex [stub_args $args] 0]
    if {[dict exists $::stubBankTypes $bank]} {
        return "iobank:$bank"
    }
    return ""
}

proc get_slrs {args} {
    if {[lsearch $args -of_objects] >= 0} {
        return "slr:SLR1"
    }
    set result {}
    for {set i 0} {$i < [lindex [stub_device] 0]} {incr i} {
        lappend result "slr:SLR$i"
    }
    return $result
}

proc get_sites {args} {
    set result {}
    foreach type [lindex [stub_device] 1] {
        lappend result "site:$type"
    }
    return $result
}

proc get_property {args} {
    set rest [stub_args $args]
    set property [lindex $rest 0]
    set values {}
    foreach object [lindex $rest 1] {
        lappend values [stub_property $property $object]
    }
    return [expr {[llength $values] == 1 ? [lindex $values 0] : $values}]
}

proc stub_property {property object} {
    lassign [split $object :] kind key
    switch -- $kind {
        part {
            foreach p $::stubParts {
                if {[lindex $p 0] eq $key} {
                    lassign $p name family device package speed
                }
            }
            switch -- $property {
                NAME { return $name }
                FAMILY { return $family }
                DEVICE { return $device }
                PACKAGE { return $package }
                SPEED { return $speed }
            }
        }
        pin {
            lassign [lindex [stub_device] 2 $key] location function bank general
            switch -- $property {
                NAME { return $location }
                PIN_FUNC { return $function }
                BANK { return $bank }
                IS_GENERAL_PURPOSE { return $general }
            }
        }
        iobank { return [dict get $::stubBankTypes $key] }
        slr { return $key }
        site { return $key }
    }
    error "no property $property of $object"
}
