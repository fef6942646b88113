# Units of src/gui/comm (paths relative to src/gui)
