# Units of src/gui/common (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  common/uGuiText.cpp
  common/uCmdIcons.cpp
  common/uBanners.cpp
  common/frmInputText.cpp
  common/uGuiHooks.cpp
  common/uPrintSetup.cpp
  common/uViewHost.cpp
  common/uFormRows.cpp
  common/uSerialFields.cpp
  common/frmDocForm.cpp)
