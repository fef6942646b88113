# Units of src/gui/app (paths relative to src/gui)
