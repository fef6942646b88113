# Units of src/gui/comm (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  comm/frmComSet.cpp
  comm/frmHisData.cpp
  comm/frmRecComm.cpp)
