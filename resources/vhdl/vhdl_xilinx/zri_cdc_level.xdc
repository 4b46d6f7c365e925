# Scoped to zri_cdc_level (SCOPED_TO_REF): the first register of the
# synchroniser samples a signal of another clock domain.
set_false_path -to [get_cells meta_reg]
