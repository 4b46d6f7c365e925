# Writes the device database of the Zarnith suite from Vivado's own device
# data. Run it in Vivado's batch mode:
#
#   vivado -mode batch -source FpgaDbGen.tcl -tclargs <output folder> ?<part pattern>?
#
# It writes <output folder>/FpgaDb/FpgaDb.xml (the families and their parts)
# and one pin file <part>.xml per part beside it. The pattern (a get_parts
# pattern, "*" when omitted) limits the parts, for example "xcku*".
#
# The programs read the folder "FpgaDb" beside their executables, or the same
# files zipped into "Fpga.db" (the archive wins when both exist); see
# README.md for packing it into the build.
#
# Format (kept in step with the reader in config/FpgaDbReader.cpp):
#   FpgaDb.xml: <FpgaDb><Family Name="<Vivado family key>">
#                 <Part Part= Device= Package= SpeedGrade= TileType=/> ...
#   <part>.xml: <Pins Part="<part>"><Pin Location= Name= Bank= SLR= IoType=
#                 [MgtPinType= MgtPinIndex= Polarity=]/> ...
#   - Family Name is Vivado's FAMILY key ("kintexuplus"); the programs show
#     the display name ("Kintex UltraScale+").
#   - SpeedGrade is Vivado's SPEED ("-2"); TileType the site type of the
#     part's transceivers ("GTHE4_CHANNEL", "GTY_QUAD"), empty without any.
#   - Pins: the general-purpose I/O pins (IoType the bank type, "HR", "HP",
#     "HD", "XP") and the transceiver data and reference-clock pins (IoType
#     the transceiver type, "GTH", "GTY", "GTYP", "GTM"). MgtPinType 0 for
#     transmit, 1 for receive, 2 for reference-clock inputs; MgtPinIndex the
#     lane 0-3 of the bank, or the reference clock number; Polarity 0 for the
#     P pin and 1 for the N pin.

proc usage {} {
    puts "usage: vivado -mode batch -source FpgaDbGen.tcl -tclargs <output folder> ?<part pattern>?"
    exit 1
}

proc xml_escape {text} {
    return [string map {& &amp; < &lt; > &gt; \" &quot; ' &apos;} $text]
}

proc attr {name value} {
    return "$name=\"[xml_escape $value]\""
}

# Writes a file completely under a temporary name, then renames it, so that
# an interrupted run leaves no half-written file.
proc write_file {path lines} {
    set tmp "$path.tmp"
    set fd [open $tmp w]
    fconfigure $fd -encoding utf-8 -translation lf
    puts $fd "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    foreach line $lines {
        puts $fd $line
    }
    close $fd
    file rename -force $tmp $path
}

# Transceiver pin names of the package files:
#   7-series and UltraScale(+): MGT<t>TX<P|N><n>_<bank>, MGT<t>RX..., MGTREFCLK<n><P|N>_<bank>
#   Versal and GTM:             <type>_TX<P|N><n>_<bank>, <type>_RX..., <type>_REFCLK<P|N><n>_<bank>
# Returns {type index polarity gttype}, or an empty list for any other pin.
proc mgt_pin_info {name} {
    if {[regexp {^MGT([A-Z])(TX|RX)([PN])([0-9]+)_} $name -> letter dir pol idx]} {
        return [list [expr {$dir eq "TX" ? 0 : 1}] $idx [expr {$pol eq "P" ? 0 : 1}] "GT$letter"]
    }
    if {[regexp {^MGTREFCLK([0-9]+)([PN])_} $name -> idx pol]} {
        return [list 2 $idx [expr {$pol eq "P" ? 0 : 1}] ""]
    }
    if {[regexp {^(GT[A-Z]*)_(TX|RX)([PN])([0-9]+)_} $name -> gt dir pol idx]} {
        return [list [expr {$dir eq "TX" ? 0 : 1}] $idx [expr {$pol eq "P" ? 0 : 1}] $gt]
    }
    if {[regexp {^(GT[A-Z]*)_REFCLK([PN])([0-9]+)_} $name -> gt pol idx]} {
        return [list 2 $idx [expr {$pol eq "P" ? 0 : 1}] $gt]
    }
    return {}
}

proc bank_io_type {bank} {
    set iobank [get_iobanks -quiet $bank]
    if {$iobank eq ""} {
        return ""
    }
    set type [get_property -quiet BANK_TYPE $iobank]
    switch -- $type {
        BT_HIGH_RANGE       { return HR }
        BT_HIGH_PERFORMANCE { return HP }
        BT_HIGH_DENSITY     { return HD }
        default             { return [regsub {^BT_} $type {}] }
    }
}

# The SLR of a bank, from the I/O bank or else from the sites of one of its
# package pins (transceiver banks are not I/O banks).
proc bank_slr {bank pin} {
    set slrs [get_slrs -quiet]
    if {[llength $slrs] == 1} {
        return [get_property NAME [lindex $slrs 0]]
    }
    set iobank [get_iobanks -quiet $bank]
    set slr ""
    if {$iobank ne ""} {
        set slr [get_slrs -quiet -of_objects $iobank]
    }
    if {$slr eq ""} {
        set sites [get_sites -quiet -of_objects $pin]
        if {$sites ne ""} {
            set slr [get_slrs -quiet -of_objects [lindex $sites 0]]
        }
    }
    if {$slr ne ""} {
        return [get_property NAME [lindex $slr 0]]
    }
    return ""
}

# The pin lines of the part whose design is open.
proc pin_lines {} {
    set lines {}
    set mgtLines {}
    set ioTypes [dict create]
    set slrs [dict create]
    set gtTypes [dict create]
    set pins [get_package_pins -quiet]
    # First pass: the transceiver type of each bank, from its data pins,
    # so that the reference-clock pins ("MGTREFCLK0P_...") get it too.
    foreach pin $pins {
        set name [get_property PIN_FUNC $pin]
        set info [mgt_pin_info $name]
        if {[llength $info] && [lindex $info 3] ne ""} {
            dict set gtTypes [get_property BANK $pin] [lindex $info 3]
        }
    }
    foreach pin $pins {
        set location [get_property NAME $pin]
        set name [get_property PIN_FUNC $pin]
        set bank [get_property BANK $pin]
        if {![dict exists $slrs $bank]} {
            dict set slrs $bank [bank_slr $bank $pin]
        }
        set slr [dict get $slrs $bank]
        set info [mgt_pin_info $name]
        if {[llength $info]} {
            lassign $info type index polarity gt
            if {$gt eq "" && [dict exists $gtTypes $bank]} {
                set gt [dict get $gtTypes $bank]
            }
            lappend lines "  <Pin [attr Location $location] [attr Name $name] [attr Bank $bank] [attr SLR $slr] [attr IoType $gt] [attr MgtPinType $type] [attr MgtPinIndex $index] [attr Polarity $polarity]/>"
        } elseif {[get_property -quiet IS_GENERAL_PURPOSE $pin] == 1} {
            if {![dict exists $ioTypes $bank]} {
                dict set ioTypes $bank [bank_io_type $bank]
            }
            lappend lines "  <Pin [attr Location $location] [attr Name $name] [attr Bank $bank] [attr SLR $slr] [attr IoType [dict get $ioTypes $bank]]/>"
        }
    }
    return $lines
}

proc tile_type {} {
    set types [lsort -unique [get_property -quiet SITE_TYPE \
        [get_sites -quiet -filter {SITE_TYPE =~ GT*_CHANNEL || SITE_TYPE =~ GT*_QUAD}]]]
    return [lindex $types 0]
}

if {[llength $argv] < 1 || [llength $argv] > 2} {
    usage
}
set outDir [file join [lindex $argv 0] FpgaDb]
set pattern [expr {[llength $argv] == 2 ? [lindex $argv 1] : "*"}]
file mkdir $outDir

set parts [lsort [get_parts -quiet $pattern]]
if {![llength $parts]} {
    puts "No part matches \"$pattern\"."
    exit 1
}

# One design per device and package: the speed grades share their pins.
set byFamily [dict create]
set done [dict create]
set count 0
foreach part $parts {
    set name [get_property NAME $part]
    set family [get_property FAMILY $part]
    set device [get_property DEVICE $part]
    set package [get_property PACKAGE $part]
    set speed [get_property SPEED $part]
    set key "$device-$package"
    incr count
    if {![dict exists $done $key]} {
        puts "($count/[llength $parts]) $name"
        if {[catch {link_design -quiet -part $name} err]} {
            puts "Skipped $name: $err"
            continue
        }
        dict set done $key [list [pin_lines] [tile_type]]
        close_design -quiet
    }
    lassign [dict get $done $key] lines tileType
    write_file [file join $outDir "$name.xml"] \
        [concat [list "<Pins [attr Part $name]>"] $lines [list "</Pins>"]]
    dict lappend byFamily $family \
        "    <Part [attr Part $name] [attr Device $device] [attr Package $package] [attr SpeedGrade $speed] [attr TileType $tileType]/>"
}

set top [list "<FpgaDb>"]
foreach family [lsort [dict keys $byFamily]] {
    lappend top "  <Family [attr Name $family]>"
    foreach line [dict get $byFamily $family] {
        lappend top $line
    }
    lappend top "  </Family>"
}
lappend top "</FpgaDb>"
write_file [file join $outDir FpgaDb.xml] $top
puts "Wrote [dict size $byFamily] families and $count parts to $outDir."
