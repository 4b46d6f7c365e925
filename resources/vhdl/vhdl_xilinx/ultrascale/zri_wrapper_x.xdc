# Constraints of the debug IP <InstanceName> for UltraScale and UltraScale+
# parts: the core's clocks are asynchronous to each other and to the user's.
# A template kept in the sources as it is; the insertion fills its copy.
set_clock_groups -asynchronous \
   -group [get_clocks -of_objects [get_pins -hierarchical -filter {NAME =~ *<InstanceName>*u_gt*/gt_txusrclk_out}]] \
   -group [get_clocks -of_objects [get_pins -hierarchical -filter {NAME =~ *<InstanceName>*u_gt*/gt_rxusrclk_out}]] \
   -group [get_clocks -of_objects [get_pins -hierarchical -filter {NAME =~ *<InstanceName>*u_gt*/gt_initclk_out}]]
