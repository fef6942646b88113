# Units of src/gui/app (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  app/uCmdIcons.cpp
  app/uGuiHooks.cpp
  app/frmInputText.cpp
  app/uKroApplication.cpp
  app/uSingleInstance.cpp
  app/uCmdLine.cpp
  app/uPrintSetup.cpp
  app/frmSysEvent.cpp
  app/uGuiText.cpp
  app/uBanners.cpp
  app/frmAbout.cpp
  app/frmRecMgrMain.cpp)

