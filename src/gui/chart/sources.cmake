# Units of src/gui/chart (paths relative to src/gui)
