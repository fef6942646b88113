# Units of src/gui/devtree (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  devtree/frmNodeDialog.cpp
  devtree/frmAddPort.cpp
  devtree/frmAddDevice.cpp
  devtree/frmDevTree.cpp)
