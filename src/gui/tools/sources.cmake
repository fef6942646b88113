# Units of src/gui/tools (paths relative to src/gui)
