# Units of src/gui/views (paths relative to src/gui)
