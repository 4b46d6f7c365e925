# The help of the procedure pack. help replaces the shell's built-in help;
# the texts are those of ZarnithTclHelpText.txt, which the console hands to
# populatehelptext after this file: one line per procedure, name, short
# description and long description, separated by tabs. The pieces of a long
# description are separated by backslashes and are printed one per line.

# The entries of a global array whose names match the pattern, one line
# each: the name padded to the longest name, " : " and the value, sorted.
proc arrayval {array_name {pattern *}} {
    upvar #0 $array_name values
    if {![array exists values]} {
        error "\"$array_name\" isn't an array"
    }
    set names [array names values $pattern]
    set width 0
    foreach name $names {
        set width [expr {max($width, [string length $name])}]
    }
    set lines {}
    foreach name $names {
        lappend lines [format "%-*s : %s" $width $name $values($name)]
    }
    return [join [lsort $lines] "\n"]
}

proc help {{procname -1}} {
    if {$procname eq "-1"} {
        return [arrayval ::shorthelptext]
    }
    if {![info exists ::shorthelptext($procname)]} {
        return "*** Procedure does not exist"
    }
    if {[info exists ::helptext($procname)] && $::helptext($procname) ne ""} {
        foreach piece [split $::helptext($procname) "\\"] {
            puts $piece
        }
    }
    return
}

proc fullhelp {} {
    return [arrayval ::helptext]
}

proc addshorthelp {procname text} {
    set ::shorthelptext($procname) $text
}

proc addhelp {procname text} {
    set ::helptext($procname) $text
}

# The help texts, one line per procedure; line ends of either kind.
proc populatehelptext {text} {
    foreach line [split [string map [list "\r\n" "\n"] $text] "\n"] {
        if {$line eq ""} {
            continue
        }
        set fields [split $line "\t"]
        addhelp [lindex $fields 0] [lindex $fields 2]
        addshorthelp [lindex $fields 0] [lindex $fields 1]
    }
}

# The help texts from a file of that form.
proc populatehelp {filename} {
    set file [open $filename r]
    # The texts are UTF-8 whatever the system's encoding; line ends of
    # either kind become line feeds.
    fconfigure $file -encoding utf-8
    set text [read $file]
    close $file
    populatehelptext $text
}
