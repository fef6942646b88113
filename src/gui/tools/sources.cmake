# Units of src/gui/tools (paths relative to src/gui)
# (its units are listed in datatools.cmake)
