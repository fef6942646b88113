# Units of src/gui/tools (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  tools/frmRangeSet.cpp
  tools/frmFilterSet.cpp)
