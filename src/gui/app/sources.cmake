# Units of src/gui/app (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  app/uKroApplication.cpp
  app/uCoreHooks.cpp
  app/uSingleInstance.cpp
  app/uCmdLine.cpp
  app/frmSysEvent.cpp
  app/frmAbout.cpp
  app/frmRecMgrMain.cpp)

