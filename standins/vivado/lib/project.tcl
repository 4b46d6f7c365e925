# The projects and IP cores of the IP generation: create_project (in memory,
# for a part), current_project, save_project_as (writes the project folder
# and its .xpr file), close_project, start_gui, create_ip of the catalogue's
# cores and get_ips. Projects and IPs are objects of the classes "project"
# and "ip", so get_property and set_property reach them.
#
# The design file may set (see lib/design.tcl):
#   parts {xc7a35tcpg236-1 ...}   ;# the parts create_project knows; without
#                                 ;# it any name that starts with "xc"
#   ip_limits {vio {CONFIG.C_NUM_PROBE_OUT 5}}
#                                 ;# highest values of IP parameters, as an
#                                 ;# older IP version has them

namespace eval ::standin::project {
    variable current ""
    variable folder ""
    # The IP catalogue: name -> {vlnv, default parameters}.
    variable catalog {
        gtwizard_ultrascale {
            vlnv xilinx.com:ip:gtwizard_ultrascale:1.7
            parameters {}
            limits {}
        }
        gtwizard {
            vlnv xilinx.com:ip:gtwizard:3.6
            parameters {}
            limits {}
        }
        clk_wiz {
            vlnv xilinx.com:ip:clk_wiz:6.0
            parameters {CONFIG.PRIM_IN_FREQ 100.000}
            limits {}
        }
        vio {
            vlnv xilinx.com:ip:vio:3.0
            parameters {
                CONFIG.C_NUM_PROBE_IN 1 CONFIG.C_NUM_PROBE_OUT 1 CONFIG.C_EN_PROBE_IN_ACTIVITY 1
                CONFIG.C_PROBE_OUT0_WIDTH 1 CONFIG.C_PROBE_OUT1_WIDTH 1 CONFIG.C_PROBE_OUT2_WIDTH 1
                CONFIG.C_PROBE_OUT3_WIDTH 1 CONFIG.C_PROBE_OUT4_WIDTH 1 CONFIG.C_PROBE_OUT5_WIDTH 1
            }
            limits {CONFIG.C_NUM_PROBE_IN 256 CONFIG.C_NUM_PROBE_OUT 256}
        }
    }
}

proc ::standin::project::known_part {part} {
    set parts [::standin::design::setting parts {}]
    if {[llength $parts]} {
        return [expr {[lsearch -nocase -exact $parts $part] >= 0}]
    }
    return [string match -nocase xc* $part]
}

proc ::standin::project::require_project {} {
    variable current
    if {$current eq ""} {
        ::standin::fail "Vivado 12-398" "No projects are open"
    }
}

proc ::create_project {args} {
    lassign [::standin::query::parse create_project $args {-part 1 -in_memory 0 -force 0 -quiet 0}] options rest
    if {$::standin::project::current ne ""} {
        ::standin::fail "Vivado 12-1525" "A project is already open: '$::standin::project::current'."
    }
    if {[llength $rest] < 1} {
        ::standin::fail "Common 17-163" "Missing value for option 'name', please type 'create_project -help' for usage info."
    }
    set name [lindex $rest 0]
    set projectFolder [lindex $rest 1]
    if {$projectFolder ne ""} {
        file mkdir $projectFolder
    }
    set part ""
    if {[dict exists $options -part]} {
        set part [dict get $options -part]
        if {![::standin::project::known_part $part]} {
            ::standin::fail "Coretcl 2-106" "Specified part could not be found."
        }
    }
    ::standin::design::add_object project $name [list PART $part TARGET_LANGUAGE Verilog DIRECTORY ""]
    set ::standin::project::current $name
    set ::standin::project::folder $projectFolder
    set ::standin::synthesis::files {}
    return $name
}

proc ::current_project {args} {
    ::standin::project::require_project
    return $::standin::project::current
}

proc ::save_project_as {args} {
    lassign [::standin::query::parse save_project_as $args {-force 0 -quiet 0}] options rest
    ::standin::project::require_project
    if {[llength $rest] != 2} {
        ::standin::fail "Common 17-163" "'save_project_as' needs a name and a folder."
    }
    lassign $rest name folder
    if {[file exists $folder] && ![dict exists $options -force]} {
        ::standin::fail "Vivado 12-1530" "Project folder '$folder' already exists; use -force to overwrite it."
    }
    file mkdir $folder
    set xpr [open [file join $folder $name.xpr] w]
    puts $xpr "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    puts $xpr "<Project Version=\"7\" Path=\"[file join $folder $name.xpr]\"/>"
    close $xpr
    set old $::standin::project::current
    set properties [::standin::design::properties project $old]
    ::standin::design::remove_objects project
    ::standin::design::add_object project $name [dict replace $properties DIRECTORY $folder]
    set ::standin::project::current $name
    set ::standin::project::folder $folder
    return $name
}

proc ::close_project {args} {
    ::standin::project::require_project
    ::standin::design::remove_objects ip
    ::standin::design::remove_objects project
    set ::standin::project::current ""
    set ::standin::project::folder ""
    return
}

proc ::start_gui {args} {
    return
}

proc ::create_ip {args} {
    variable ::standin::project::catalog
    lassign [::standin::query::parse create_ip $args \
                 {-name 1 -vendor 1 -library 1 -version 1 -module_name 1 -dir 1 -quiet 0}] options rest
    ::standin::project::require_project
    foreach option {-name -module_name} {
        if {![dict exists $options $option]} {
            ::standin::fail "Common 17-163" "Missing value for option '[string range $option 1 end]'."
        }
    }
    set core [dict get $options -name]
    if {![dict exists $catalog $core] ||
        ([dict exists $options -vendor] && [dict get $options -vendor] ne "xilinx.com")} {
        ::standin::fail "Vivado 12-2187" "No IP matched '$core'."
    }
    set module [dict get $options -module_name]
    if {[::standin::design::exists ip $module]} {
        ::standin::fail "Vivado 12-3584" "The IP '$module' already exists in the project."
    }
    set folder $::standin::project::folder
    if {$folder eq ""} {
        set folder [pwd]
    }
    set xci [file join $folder $::standin::project::current.srcs sources_1 ip $module $module.xci]
    if {[dict exists $options -dir]} {
        set xci [file join [dict get $options -dir] $module $module.xci]
    }
    file mkdir [file dirname $xci]
    set channel [open $xci w]
    puts $channel "<!-- stand-in IP $module ($core) -->"
    close $channel
    lappend ::standin::synthesis::files $xci
    set entry [dict get $catalog $core]
    ::standin::design::add_object ip $module \
        [dict merge [dict get $entry parameters] [list IPDEF [dict get $entry vlnv] IP_FILE $xci]]
    return $xci
}

proc ::get_ips {args} {
    lassign [::standin::query::parse get_ips $args {-quiet 0 -all 0 -filter 1}] options patterns
    set found {}
    foreach name [::standin::design::objects ip] {
        if {![llength $patterns]} {
            lappend found $name
            continue
        }
        foreach pattern [concat {*}$patterns] {
            if {[string match $pattern $name]} {
                lappend found $name
                break
            }
        }
    }
    if {![llength $found] && [llength $patterns] && ![dict exists $options -quiet]} {
        ::standin::warn "Vivado 12-1008" "No IPs found matching '[join $patterns]'."
    }
    return $found
}

# A parameter value of an IP checked against the catalogue's range (and the
# design file's lower limits): an error leaves the parameter as it was.
proc ::standin::project::check_ip_value {ip property value} {
    variable catalog
    set vlnv [::standin::design::value ip $ip IPDEF]
    set core [lindex [split $vlnv :] 2]
    set property [string toupper $property]
    if {![dict exists $catalog $core]} {
        return
    }
    set limits [dict get $catalog $core limits]
    set override [::standin::design::setting ip_limits {}]
    if {[dict exists $override $core]} {
        set limits [dict merge $limits [dict get $override $core]]
    }
    if {[dict exists $limits $property] && [string is integer -strict $value] &&
        $value > [dict get $limits $property]} {
        set parameter [string range $property [string length CONFIG.] end]
        ::standin::fail "IP_Flow 19-3461" \
            "Value '$value' is out of the range (0,[dict get $limits $property]) for parameter '$parameter'."
    }
}
