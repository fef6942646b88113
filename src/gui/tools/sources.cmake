# Units of src/gui/tools: the data tools' dialogs (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  tools/uDataTools.cpp
  tools/frmStatData.cpp
  tools/frmSumData.cpp
  tools/frmFileInfo.cpp
  tools/frmExcelExport.cpp
  tools/frmFindSet.cpp
  tools/frmReplaceSet.cpp
  tools/frmGotoSet.cpp)
