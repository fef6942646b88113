# Units of src/gui/devtree (paths relative to src/gui)
