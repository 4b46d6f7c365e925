# The shell's procedure pack: one procedure for each setting and action of
# the main window's pages. Each selects its context of the script command
# tree (set_property context) and sends one command there; the context
# stays selected afterwards, so plain set_property, get_property and
# execute commands typed next are taken relative to it.
#
# The console evaluates this text from the program's resources, followed by
# the help procedures (ZarnithTclPackHelp.tcl) and the help texts
# (ZarnithTclHelpText.txt): no file is written or read to load the pack.

# Root context
proc dialogs {onoff} {
    set_property show_dialogs $onoff
}
proc show_gui {} {
    set_property show_gui true
}
proc hide_gui {} {
    set_property show_gui false
}
proc is_link_up {} {
    execute ip_link_up
}
proc set_trigger_and_equation {enable} {
    set_trigger_and_equation_enable $enable
}
proc set_trigger_or_equation {enable} {
    set_trigger_or_equation_enable $enable
}

# Project (project)
proc project_changed {} {
    set_property context project
    get_property changed
}
proc close_project {} {
    set_property context project
    execute close
}
proc new_project {type name folder platform} {
    set_property context project
    execute new $type $name $folder $platform
}
proc open_project {path} {
    set_property context project
    execute open $path
}
proc save_project {{filename -1}} {
    set_property context project
    if {$filename eq "" || $filename eq "-1"} {
        return [execute save]
    }
    execute save_as $filename
}

# Link configuration (core_insertion.link_configuration)
proc set_clock_transceiver_bank {value} {
    set_property context core_insertion.link_configuration
    set_property clock_transceiver_bank $value
}
proc get_clock_transceiver_bank {} {
    set_property context core_insertion.link_configuration
    get_property clock_transceiver_bank
}
proc set_down_equalization {value} {
    set_property context core_insertion.link_configuration
    set_property down_equalization $value
}
proc get_down_equalization {} {
    set_property context core_insertion.link_configuration
    get_property down_equalization
}
proc set_down_transceiver_lane {value} {
    set_property context core_insertion.link_configuration
    set_property down_transceiver_lane $value
}
proc get_down_transceiver_lane {} {
    set_property context core_insertion.link_configuration
    get_property down_transceiver_lane
}
proc set_family {value} {
    set_property context core_insertion.link_configuration
    set_property family $value
}
proc get_family {} {
    set_property context core_insertion.link_configuration
    get_property family
}
proc set_package {value} {
    set_property context core_insertion.link_configuration
    set_property package $value
}
proc get_package {} {
    set_property context core_insertion.link_configuration
    get_property package
}
proc set_part {value} {
    set_property context core_insertion.link_configuration
    set_property part $value
}
proc get_part {} {
    set_property context core_insertion.link_configuration
    get_property part
}
proc set_speed_grade {value} {
    set_property context core_insertion.link_configuration
    set_property speed_grade $value
}
proc get_speed_grade {} {
    set_property context core_insertion.link_configuration
    get_property speed_grade
}
proc set_up_line_rate {value} {
    set_property context core_insertion.link_configuration
    set_property up_line_rate $value
}
proc get_up_line_rate {} {
    set_property context core_insertion.link_configuration
    get_property up_line_rate
}
proc set_up_transceiver_bank {value} {
    set_property context core_insertion.link_configuration
    set_property up_transceiver_bank $value
}
proc get_up_transceiver_bank {} {
    set_property context core_insertion.link_configuration
    get_property up_transceiver_bank
}
proc set_up_transceiver_lanes {value} {
    set_property context core_insertion.link_configuration
    set_property up_transceiver_lanes $value
}
proc get_up_transceiver_lanes {} {
    set_property context core_insertion.link_configuration
    get_property up_transceiver_lanes
}
proc set_connector_type {value} {
    set_property context core_insertion.link_configuration
    set_property connector_type $value
}
proc get_up_link_rate {} {
    set_property context core_insertion.link_configuration
    get_property up_link_rate
}
proc set_link_clock_frequency {value} {
    set_property context core_insertion.link_configuration
    set_property clock_frequency $value
}
proc get_link_clock_frequency {} {
    set_property context core_insertion.link_configuration
    get_property clock_frequency
}
proc get_pll_type {} {
    set_property context core_insertion.link_configuration
    get_property clock_pll_type
}
proc get_i2c_io_standard {} {
    set_property context core_insertion.link_configuration
    get_property down_i2c_io_standard
}
proc select_link_configuration {} {
    set_property context core_insertion.link_configuration
    execute select
}
proc set_link_clock_source {clocksource} {
    set_property context core_insertion.link_configuration
    # The inputs of the reference clock bank, input 1 first.
    if {$clocksource eq "clock1"} {
        set input 10
    } else {
        set input 01
    }
    set_property clock_input $input
}
proc set_i2c_io_standard {scl_standard sda_standard} {
    set_property context core_insertion.link_configuration
    set_property down_i2c_io_standard $scl_standard $sda_standard
}
proc set_i2c_pins {scl_pin sda_pin} {
    set_property context core_insertion.link_configuration
    set_property down_i2c_pins $scl_pin $sda_pin
}

# Capture configuration: capture units (core_insertion.capture_configuration.capture_units)
proc set_cross_triggering {value} {
    set_property context core_insertion.capture_configuration.capture_units
    set_property cross_triggering $value
}
proc get_cross_triggering {} {
    set_property context core_insertion.capture_configuration.capture_units
    get_property cross_triggering
}
proc set_cross_triggering_topology {value} {
    set_property context core_insertion.capture_configuration.capture_units
    set_property cross_triggering_topology $value
}
proc get_cross_triggering_topology {} {
    set_property context core_insertion.capture_configuration.capture_units
    get_property cross_triggering_topology
}
proc set_cross_triggering_counter {value} {
    set_property context core_insertion.capture_configuration.capture_units
    set_property cross_triggering_counter $value
}
proc get_cross_triggering_counter {} {
    set_property context core_insertion.capture_configuration.capture_units
    get_property cross_triggering_counter
}
proc set_cross_triggering_gated_clock_support {value} {
    set_property context core_insertion.capture_configuration.capture_units
    set_property cross_triggering_gated_clock_support $value
}
proc get_cross_triggering_gated_clock_support {} {
    set_property context core_insertion.capture_configuration.capture_units
    get_property cross_triggering_gated_clock_support
}

# Capture configuration: capture unit (core_insertion.capture_configuration.capture_unit)
proc set_fifo_depth {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property fifo_depth $value
}
proc get_fifo_depth {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property fifo_depth
}
proc set_nr_of_data_groups {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property nr_of_data_groups $value
}
proc get_nr_of_data_groups {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property nr_of_data_groups
}
proc set_nr_of_data_only_probes {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property nr_of_data_only_probes $value
}
proc get_nr_of_data_only_probes {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property nr_of_data_only_probes
}
proc set_data_input_resync {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property data_input_resync $value
}
proc get_data_input_resync {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property data_input_resync
}
proc set_nr_of_data_probes {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property nr_of_data_probes $value
}
proc get_nr_of_data_probes {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property nr_of_data_probes
}
proc set_nr_of_trigger_probes {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property nr_of_trigger_probes $value
}
proc get_nr_of_trigger_probes {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property nr_of_trigger_probes
}
proc set_nr_of_pipes {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property nr_of_pipes $value
}
proc get_nr_of_pipes {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property nr_of_pipes
}
proc set_sampling_clock {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property sampling_clock $value
}
proc get_sampling_clock {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property sampling_clock
}
proc set_sampling_clock_frequency {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property sampling_clock_frequency $value
}
proc get_sampling_clock_frequency {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property sampling_clock_frequency
}
proc set_extended_sampling_frequency {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property extended_sampling_frequency $value
}
proc get_extended_sampling_frequency {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property extended_sampling_frequency
}
proc set_link_bandwith_optimization {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property link_bandwith_optimization $value
}
proc get_link_bandwith_optimization {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property link_bandwith_optimization
}
proc set_storage_qualification {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property storage_qualification $value
}
proc get_storage_qualification {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property storage_qualification
}
proc set_event_counter_width {value} {
    set_property context core_insertion.capture_configuration.capture_unit
    set_property event_counter_width $value
}
proc get_event_counter_width {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property event_counter_width
}
proc get_all_cu_names {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property all_names
}
proc get_cu_name {} {
    set_property context core_insertion.capture_configuration.capture_unit
    get_property name
}
proc add_cu {cu_name} {
    set_property context core_insertion.capture_configuration.capture_unit
    execute add $cu_name
}
proc remove_cu {cu_name} {
    set_property context core_insertion.capture_configuration.capture_unit
    execute remove $cu_name
}
proc select_cu {cu_name} {
    set_property context core_insertion.capture_configuration.capture_unit
    execute select $cu_name
}

# Capture configuration (core_insertion.capture_configuration)
proc set_ip_type {value} {
    set_property context core_insertion.capture_configuration
    set_property ip_type $value
}
proc get_ip_type {} {
    set_property context core_insertion.capture_configuration
    get_property ip_type
}
proc select_capture_configuration {} {
    set_property context core_insertion.capture_configuration
    execute select
}

# Capture configuration: data group (core_insertion.capture_configuration.data_group)
proc get_all_data_group_names {} {
    set_property context core_insertion.capture_configuration.data_group
    get_property all_names
}
proc set_data_group_name {value} {
    set_property context core_insertion.capture_configuration.data_group
    set_property name $value
}
proc get_data_group_name {} {
    set_property context core_insertion.capture_configuration.data_group
    get_property name
}
proc add_data_group {data_group_name} {
    set_property context core_insertion.capture_configuration.data_group
    execute add $data_group_name
}
proc remove_data_group {data_group_name} {
    set_property context core_insertion.capture_configuration.data_group
    execute remove $data_group_name
}
proc select_data_group {data_group_name} {
    set_property context core_insertion.capture_configuration.data_group
    execute select $data_group_name
}

# Capture configuration: probes (core_insertion.capture_configuration.data_group.probes)
proc get_all_probe_names {} {
    set_property context core_insertion.capture_configuration.data_group.probes
    get_property all_names
}
proc get_probe_name {} {
    set_property context core_insertion.capture_configuration.data_group.probes
    get_property name
}
proc set_probe_as_trigger {value} {
    set_property context core_insertion.capture_configuration.data_group.probes
    set_property trigger $value
}
proc get_is_probe_trigger {} {
    set_property context core_insertion.capture_configuration.data_group.probes
    get_property trigger
}
proc add_probe {probe_name} {
    set_property context core_insertion.capture_configuration.data_group.probes
    execute add $probe_name
}
proc remove_probe {probe_name} {
    set_property context core_insertion.capture_configuration.data_group.probes
    execute remove $probe_name
}
proc select_probe {probe_name} {
    set_property context core_insertion.capture_configuration.data_group.probes
    execute select $probe_name
}

# Capture configuration: design cells (core_insertion.capture_configuration.data_group.cells)
proc get_top {} {
    set_property context core_insertion.capture_configuration.data_group.cells
    execute get_top
}
proc get_cells {{cell_name ""}} {
    set_property context core_insertion.capture_configuration.data_group.cells
    execute get_cells $cell_name
}
proc get_nets {args} {
    set_property context core_insertion.capture_configuration.data_group.cells
    # All words travel as one argument.
    execute get_nets $args
}

# Wrapper generation (core_insertion.generate_wrapper)
proc set_wrapper_instance_name {value} {
    set_property context core_insertion.generate_wrapper
    set_property instance_name $value
}
proc get_wrapper_instance_name {} {
    set_property context core_insertion.generate_wrapper
    get_property instance_name
}
proc set_wrapper_output_folder {value} {
    set_property context core_insertion.generate_wrapper
    set_property output_folder $value
}
proc get_wrapper_output_folder {} {
    set_property context core_insertion.generate_wrapper
    get_property output_folder
}
proc select_generate_wrapper {} {
    set_property context core_insertion.generate_wrapper
    execute select
}
proc generate_wrapper {} {
    set_property context core_insertion.generate_wrapper
    execute start
}

# Run insertion (core_insertion.run_insertion)
proc set_generate_bitstream {value} {
    set_property context core_insertion.run_insertion
    set_property generate_bitstream $value
}
proc get_generate_bitstream {} {
    set_property context core_insertion.run_insertion
    get_property generate_bitstream
}
proc set_implement_design {value} {
    set_property context core_insertion.run_insertion
    set_property implement_design $value
}
proc get_implement_design {} {
    set_property context core_insertion.run_insertion
    get_property implement_design
}
proc set_implementation_name {value} {
    set_property context core_insertion.run_insertion
    set_property implementation_name $value
}
proc get_implementation_name {} {
    set_property context core_insertion.run_insertion
    get_property implementation_name
}
proc set_instance_name {value} {
    set_property context core_insertion.run_insertion
    set_property instance_name $value
}
proc get_instance_name {} {
    set_property context core_insertion.run_insertion
    get_property instance_name
}
proc set_output_folder {value} {
    set_property context core_insertion.run_insertion
    set_property output_folder $value
}
proc get_output_folder {} {
    set_property context core_insertion.run_insertion
    get_property output_folder
}
proc set_vivado_installation_folder {value} {
    set_property context core_insertion.run_insertion
    set_property vivado_installation_folder $value
}
proc get_vivado_installation_folder {} {
    set_property context core_insertion.run_insertion
    get_property vivado_installation_folder
}
proc set_use_cache {value} {
    set_property context core_insertion.run_insertion
    set_property use_cache $value
}
proc get_use_cache {} {
    set_property context core_insertion.run_insertion
    get_property use_cache
}
proc get_status {} {
    set_property context core_insertion.run_insertion
    get_property status
}
proc is_running {} {
    set_property context core_insertion.run_insertion
    get_property running
}
proc start_insertion {} {
    set_property context core_insertion.run_insertion
    execute start
}
proc stop_insertion {} {
    set_property context core_insertion.run_insertion
    execute stop
}
proc select_insertion {} {
    set_property context core_insertion.run_insertion
    execute select
}

# Design debugging (design_debugging)
proc select_design_debugging {} {
    set_property context design_debugging
    execute select
}

# Design debugging: capture unit (design_debugging.capture_unit)
proc get_debugging_cu_name {} {
    set_property context design_debugging.capture_unit
    get_property name
}
proc select_debugging_cu {cu_name} {
    set_property context design_debugging.capture_unit
    execute select $cu_name
}

# Design debugging: data group (design_debugging.capture_unit.data_group)
proc get_debugging_data_group_name {} {
    set_property context design_debugging.capture_unit.data_group
    get_property name
}
proc select_debugging_data_group {data_group_name} {
    set_property context design_debugging.capture_unit.data_group
    execute select $data_group_name
}

# Design debugging: probe editing (design_debugging.capture_unit.data_group.edit_probes)
proc make_probe_bus {probe_offset bus_width bus_name} {
    set_property context design_debugging.capture_unit.data_group.edit_probes
    execute make_bus $probe_offset $bus_width $bus_name
}
proc rename_probe {probe_or_bus_offset newname} {
    set_property context design_debugging.capture_unit.data_group.edit_probes
    execute rename $probe_or_bus_offset $newname
}
proc restore_probe {probe_or_bus_offset} {
    set_property context design_debugging.capture_unit.data_group.edit_probes
    execute restore $probe_or_bus_offset
}
proc split_probe_bus {probe_offset} {
    set_property context design_debugging.capture_unit.data_group.edit_probes
    execute split_bus $probe_offset
}
proc rename_probes {rename_file} {
    set_property context design_debugging.capture_unit.data_group.edit_probes
    execute rename_probes $rename_file
}
proc rename_data_group_probes {cu_name dg_name rename_file} {
    set_property context design_debugging.capture_unit.data_group.edit_probes
    execute rename_data_group_probes $cu_name $dg_name $rename_file
}
proc get_probes {cu_name dg_name} {
    set_property context design_debugging.capture_unit.data_group.edit_probes
    execute get_probes $cu_name $dg_name
}

# Capture control: data (design_debugging.capture_unit.capture_control.data)
proc set_number_of_captures {value} {
    set_property context design_debugging.capture_unit.capture_control.data
    set_property number_of_captures $value
}
proc get_number_of_captures {} {
    set_property context design_debugging.capture_unit.capture_control.data
    get_property number_of_captures
}
proc set_transfer_mode {value} {
    set_property context design_debugging.capture_unit.capture_control.data
    set_property transfer_mode $value
}
proc get_transfer_mode {} {
    set_property context design_debugging.capture_unit.capture_control.data
    get_property transfer_mode
}
proc set_samples_per_capture {value} {
    set_property context design_debugging.capture_unit.capture_control.data
    set_property samples_per_capture $value
}
proc get_samples_per_capture {} {
    set_property context design_debugging.capture_unit.capture_control.data
    get_property samples_per_capture
}

# Capture control: trigger (design_debugging.capture_unit.capture_control.trigger)
proc set_trigger_position {value} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    set_property trigger_position $value
}
proc get_trigger_position {} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    get_property trigger_position
}
proc set_trigger_counter_enable {value} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    set_property trigger_counter_enable $value
}
proc get_trigger_counter_enable {} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    get_property trigger_counter_enable
}
proc set_trigger_counter_value {value} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    set_property trigger_counter_value $value
}
proc get_trigger_counter_value {} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    get_property trigger_counter_value
}
proc set_qualification_counter_enable {value} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    set_property qualification_counter_enable $value
}
proc get_qualification_counter_enable {} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    get_property qualification_counter_enable
}
proc set_qualification_counter_value {value} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    set_property qualification_counter_value $value
}
proc get_qualification_counter_value {} {
    set_property context design_debugging.capture_unit.capture_control.trigger
    get_property qualification_counter_value
}

# Trigger tab (design_debugging.capture_unit.trigger)
proc get_trigger_selected_tab_property {} {
    set_property context design_debugging.capture_unit.trigger
    get_property selected
}
proc is_trigger_selected {} {
    set_property context design_debugging.capture_unit.trigger
    get_property selected
}
proc select_trigger {} {
    set_property context design_debugging.capture_unit.trigger
    execute select
}

# Qualification tab (design_debugging.capture_unit.qualification)
proc get_qualification_selected_tab_property {} {
    set_property context design_debugging.capture_unit.qualification
    get_property selected
}
proc is_qualification_selected {} {
    set_property context design_debugging.capture_unit.qualification
    get_property selected
}
proc select_qualification {} {
    set_property context design_debugging.capture_unit.qualification
    execute select
}

# Capture control: status (design_debugging.capture_unit.capture_control.status)
proc get_stored_captures {} {
    set_property context design_debugging.capture_unit.capture_control.status
    get_property capture
}
proc get_stored_samples {} {
    set_property context design_debugging.capture_unit.capture_control.status
    get_property capture_samples
}
proc get_capture_status {} {
    set_property context design_debugging.capture_unit.capture_control.status
    get_property status
}

# Capture control: automatic export (design_debugging.capture_unit.capture_control.auto_export)
proc set_auto_export {value} {
    set_property context design_debugging.capture_unit.capture_control.auto_export
    set_property enable $value
}
proc get_auto_export {} {
    set_property context design_debugging.capture_unit.capture_control.auto_export
    get_property enable
}
proc set_auto_export_file_format {value} {
    set_property context design_debugging.capture_unit.capture_control.auto_export
    set_property file_format $value
}
proc get_auto_export_file_format {} {
    set_property context design_debugging.capture_unit.capture_control.auto_export
    get_property file_format
}
proc set_auto_export_radix {value} {
    set_property context design_debugging.capture_unit.capture_control.auto_export
    set_property radix $value
}
proc get_auto_export_radix {} {
    set_property context design_debugging.capture_unit.capture_control.auto_export
    get_property radix
}

# Capture control (design_debugging.capture_unit.capture_control)
proc start_single_capture {} {
    set_property context design_debugging.capture_unit.capture_control
    execute single
}
proc start_capture {} {
    set_property context design_debugging.capture_unit.capture_control
    execute start
}
proc stop_capture {} {
    set_property context design_debugging.capture_unit.capture_control
    execute stop
}

# Trigger AND equation (design_debugging.capture_unit.trigger.and.signal)
proc set_trigger_and_equation_enable {value} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    set_property enable $value
}
proc get_trigger_and_equation_enable {} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    get_property enable
}
proc get_selected_signal_name_trigger_and_equation {} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    get_property name
}
proc get_trigger_and_operation {} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    get_property operation
}
proc set_trigger_and_radix {value} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    set_property radix $value
}
proc get_trigger_and_radix {} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    get_property radix
}
proc add_trigger_and_signal {signal_name} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    execute add $signal_name
}
proc remove_trigger_and_signal {signal_name} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    execute remove $signal_name
}
proc select_trigger_and_signal {signal_name} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    execute select $signal_name
}
proc set_trigger_and_operation {operation value1 {value2 ""}} {
    set_property context design_debugging.capture_unit.trigger.and.signal
    # The second value only counts for a range.
    if {$value2 eq ""} {
        return [set_property operation $operation $value1]
    }
    set_property operation $operation $value1 $value2
}

# Trigger OR equation (design_debugging.capture_unit.trigger.or.signal)
proc set_trigger_or_equation_enable {value} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    set_property enable $value
}
proc get_trigger_or_equation_enable {} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    get_property enable
}
proc get_selected_signal_name_trigger_or_equation {} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    get_property name
}
proc get_trigger_or_operation {} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    get_property operation
}
proc set_trigger_or_radix {value} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    set_property radix $value
}
proc get_trigger_or_radix {} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    get_property radix
}
proc add_trigger_or_signal {signal_name} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    execute add $signal_name
}
proc remove_trigger_or_signal {signal_name} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    execute remove $signal_name
}
proc select_trigger_or_signal {signal_name} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    execute select $signal_name
}
proc set_trigger_or_operation {operation value1 {value2 ""}} {
    set_property context design_debugging.capture_unit.trigger.or.signal
    # The second value only counts for a range.
    if {$value2 eq ""} {
        return [set_property operation $operation $value1]
    }
    set_property operation $operation $value1 $value2
}

# Qualification AND equation (design_debugging.capture_unit.qualification.and.signal)
proc set_qualification_and_equation {value} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    set_property enable $value
}
proc get_qualification_and_equation_enable {} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    get_property enable
}
proc get_selected_signal_name_qualification_and_equation {} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    get_property name
}
proc get_qualification_and_operation {} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    get_property operation
}
proc set_qualification_and_radix {value} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    set_property radix $value
}
proc get_qualification_and_radix {} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    get_property radix
}
proc add_qualification_and_signal {signal_name} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    execute add $signal_name
}
proc remove_qualification_and_signal {signal_name} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    execute remove $signal_name
}
proc select_qualification_and_signal {signal_name} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    execute select $signal_name
}
proc set_qualification_and_operation {operation value1 {value2 ""}} {
    set_property context design_debugging.capture_unit.qualification.and.signal
    # The second value only counts for a range.
    if {$value2 eq ""} {
        return [set_property operation $operation $value1]
    }
    set_property operation $operation $value1 $value2
}

# Qualification OR equation (design_debugging.capture_unit.qualification.or.signal)
proc set_qualification_or_equation {value} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    set_property enable $value
}
proc get_qualification_or_equation_enable {} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    get_property enable
}
proc get_selected_signal_name_qualification_or_equation {} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    get_property name
}
proc get_qualification_or_operation {} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    get_property operation
}
proc set_qualification_or_radix {value} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    set_property radix $value
}
proc get_qualification_or_radix {} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    get_property radix
}
proc add_qualification_or_signal {signal_name} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    execute add $signal_name
}
proc remove_qualification_or_signal {signal_name} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    execute remove $signal_name
}
proc select_qualification_or_signal {signal_name} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    execute select $signal_name
}
proc set_qualification_or_operation {operation value1 {value2 ""}} {
    set_property context design_debugging.capture_unit.qualification.or.signal
    # The second value only counts for a range.
    if {$value2 eq ""} {
        return [set_property operation $operation $value1]
    }
    set_property operation $operation $value1 $value2
}

# Trigger output logic (design_debugging.capture_unit.trigger.output)
proc set_trigger_and_invert {value} {
    set_property context design_debugging.capture_unit.trigger.output
    set_property and_invert $value
}
proc get_trigger_and_invert_enable {} {
    set_property context design_debugging.capture_unit.trigger.output
    get_property and_invert
}
proc set_trigger_combine {value} {
    set_property context design_debugging.capture_unit.trigger.output
    set_property combine $value
}
proc get_trigger_combine_enable {} {
    set_property context design_debugging.capture_unit.trigger.output
    get_property combine
}
proc set_trigger_combine_invert {value} {
    set_property context design_debugging.capture_unit.trigger.output
    set_property combine_invert $value
}
proc get_trigger_combine_invert_enable {} {
    set_property context design_debugging.capture_unit.trigger.output
    get_property combine_invert
}
proc set_trigger_or_invert {value} {
    set_property context design_debugging.capture_unit.trigger.output
    set_property or_invert $value
}
proc get_trigger_or_invert_enable {} {
    set_property context design_debugging.capture_unit.trigger.output
    get_property or_invert
}
proc set_use_qualification_for_trigger {value} {
    set_property context design_debugging.capture_unit.trigger.output
    set_property qualification $value
}
proc get_use_qualification_for_trigger {} {
    set_property context design_debugging.capture_unit.trigger.output
    get_property qualification
}

# Qualification output logic (design_debugging.capture_unit.qualification.output)
proc set_qualification_and_invert {value} {
    set_property context design_debugging.capture_unit.qualification.output
    set_property and_invert $value
}
proc get_qualification_and_invert_enable {} {
    set_property context design_debugging.capture_unit.qualification.output
    get_property and_invert
}
proc set_qualification_combine {value} {
    set_property context design_debugging.capture_unit.qualification.output
    set_property combine $value
}
proc get_qualification_combine_enable {} {
    set_property context design_debugging.capture_unit.qualification.output
    get_property combine
}
proc set_qualification_combine_invert {value} {
    set_property context design_debugging.capture_unit.qualification.output
    set_property combine_invert $value
}
proc get_qualification_combine_invert_enable {} {
    set_property context design_debugging.capture_unit.qualification.output
    get_property combine_invert
}
proc set_qualification_or_invert {value} {
    set_property context design_debugging.capture_unit.qualification.output
    set_property or_invert $value
}
proc get_qualification_or_invert_enable {} {
    set_property context design_debugging.capture_unit.qualification.output
    get_property or_invert
}

# Wave export (design_debugging.capture_unit.wave_viewer.export_waves)
proc set_exportwave_samples {value} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    set_property samples $value
}
proc get_exportwave_samples {} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    get_property samples
}
proc set_exportwave_range {value} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    set_property range $value
}
proc get_exportwave_range {} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    get_property range
}
proc set_exportwave_outputfolder {value} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    set_property output_folder $value
}
proc get_exportwave_outputfolder {} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    get_property output_folder
}
proc set_exportwave_filename {value} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    set_property file_name $value
}
proc get_exportwave_filename {} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    get_property file_name
}
proc set_exportwave_format {value} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    set_property file_format $value
}
proc get_exportwave_format {} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    get_property file_format
}
proc set_exportwave_radix {value} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    set_property radix $value
}
proc get_exportwave_radix {} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    get_property radix
}
proc export_wave {} {
    set_property context design_debugging.capture_unit.wave_viewer.export_waves
    execute export
}
