# Units of src/gui/recdata (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  recdata/frmRecMerge.cpp)
