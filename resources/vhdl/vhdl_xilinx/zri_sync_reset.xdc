# Scoped to zri_sync_reset (SCOPED_TO_REF): the reset enters asynchronously.
set_false_path -to [get_pins -filter {REF_PIN_NAME == PRE} -of_objects [get_cells {stages_reg[*]}]]
