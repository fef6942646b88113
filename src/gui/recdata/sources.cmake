# Units of src/gui/recdata (paths relative to src/gui)
