#
# Inserts the synthesised ZARNITH IP core into the IP wrapper that the user
# instantiated in the design (Versal). Filled by the insertion run and
# sourced in the user's Vivado from the output folder, beside the core's
# netlist and constraints. Answers 0 on success, 1 when the core is there
# already, a negative number when the wrapper or its dummy core is missing.
#

set local_dir [file dirname [file normalize [info script]]]

set top_name <EntityName>
set top_cell [get_cells -hier -filter REF_NAME=~$top_name\_wrapper -quiet]
set error 0

if {[llength $top_cell] == 0} {
   puts "ERROR:: IP wrapper not found."
   set error -1
} elseif {[llength $top_cell] > 1} {
   puts "ERROR:: Multiple IP found ($top_cell)."
   set error -2
} else {
   set dummy_cell [get_cells -hier -filter REF_NAME=~${top_name}_core_dummy -quiet]
   if {[llength $dummy_cell] == 0} {
      if {[llength [get_cells -hier -filter REF_NAME=~${top_name}_core_wrapper -quiet]] != 0} {
         puts "INFO:: IP core already present. Nothing to be done."
         set error 1
      } else {
         puts "ERROR:: Dummy IP core not found."
         set error -3
      }
   }
}

if {$error == 0} {
   #
   # The core netlist in place of the dummy core
   #
   remove_cell $dummy_cell
   create_cell -reference ${top_name}_core_wrapper -black_box $top_cell/i_zri_top_core
   set core_cell $top_cell/i_zri_top_core
   update_design -cells $core_cell -from_file $local_dir/${top_name}_core_wrapper.edf

   #
   # Joining the core and the transceiver block
   #
   puts "Connecting transceiver block..."
   foreach gt_pin [get_pins $top_cell/i_zri_top_gt/gt* -quiet] {
      set leaf [string range $gt_pin [string length $top_cell/i_zri_top_gt] end]
      if {[string first _in $leaf] >= 0} {
         set core_pin [string map {_in _out top_gt top_core} $gt_pin]
      } else {
         set core_pin [string map {_out _in top_gt top_core} $gt_pin]
      }
      if {[llength [get_pins $core_pin -quiet]] != 0} {
         connect_net -hier -net [get_nets -of_objects $gt_pin] -objects [get_pins $core_pin]
      }
   }
   set marked [get_nets -hier -filter {NAME=~*i_zri_top_gt* && MARK_DEBUG == 1} -quiet]
   if {[llength $marked] != 0} {
      set_property MARK_DEBUG 0 $marked
   }

   #
   # Connecting probes
   #
   puts "Connecting probes..."
   set data_net_names {<DATA_NET_NAMES>}
   set data_probe_names {<DATA_PROBE_NAMES>}
   set trigger_net_names {<TRIGGER_NET_NAMES>}
   set trigger_probe_names {<TRIGGER_PROBE_NAMES>}

   proc zri_remove_mark_debug {nets} {
      set locked [get_nets $nets -filter {MARK_DEBUG == 1 && IS_INTERNAL == 0} -quiet]
      if {[llength $locked] != 0} {
         set_property MARK_DEBUG 0 $locked
         puts "   MARK_DEBUG removal done."
      } else {
         puts "   No MARK_DEBUG found. Done."
      }
   }
   proc zri_remove_dont_touch {nets} {
      set locked [get_nets $nets -filter {DONT_TOUCH == 1 && IS_INTERNAL == 0} -quiet]
      if {[llength $locked] != 0} {
         set_property DONT_TOUCH 0 $locked
         puts "   DONT_TOUCH removal done."
      } else {
         puts "   No DONT_TOUCH found. Done."
      }
   }

   for {set r 0} {$r < 2} {incr r} {
      if {$r == 0} {
         set net_names $data_net_names
         set probe_names $data_probe_names
      } else {
         set net_names $trigger_net_names
         set probe_names $trigger_probe_names
      }
      if {[llength $net_names] != 0} {
         set net_segments [get_nets -segments $net_names]
         zri_remove_mark_debug $net_segments
         zri_remove_dont_touch $net_segments
         for {set i 0} {$i < [llength $net_names]} {incr i} {
            set net_name [lindex $net_names $i]
            set probe_name [lindex $probe_names $i]
            connect_net -hier -net [get_nets $net_name] -objects [get_pins $core_cell/$probe_name]
         }
      }
   }
   puts "Probes connected."

   #
   # Connecting capture clocks
   #
   set clock_nets {<CLOCK_NETS>}
   set clock_pins {<CLOCK_PINS>}
   for {set i 0} {$i < [llength $clock_nets]} {incr i} {
      set clock_net [lindex $clock_nets $i]
      set clock_pin [lindex $clock_pins $i]
      set clock_segments [get_nets -segments $clock_net]
      zri_remove_mark_debug $clock_segments
      zri_remove_dont_touch $clock_segments
      connect_net -hier -net [get_nets $clock_net] -objects [get_pins $core_cell/$clock_pin]
   }
   puts "Capture clocks connected."

   #
   # Tie-off of the core inputs left open
   #
   set gnd_cell $top_cell/$top_name\_GND
   set gnd_net $top_cell/$top_name\_GND_net
   if {[llength [get_cells $gnd_cell -quiet]] == 0} {
      create_cell -reference GND $gnd_cell
   }
   if {[llength [get_nets $gnd_net -quiet]] == 0} {
      create_net $gnd_net
      connect_net -hier -net $gnd_net -objects [get_pins $gnd_cell/G]
   }
   set open_pins [get_pins -of_objects [get_cells $core_cell] -filter {IS_CONNECTED==false && DIRECTION==IN} -quiet]
   if {[llength $open_pins] != 0} {
      connect_net -hier -net $gnd_net -objects $open_pins
   }
   puts "Tie off done."

   read_xdc -no_add -ref ${top_name}_core_wrapper $local_dir/${top_name}_core_wrapper.xdc
}

return $error
