# The polar view (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  views/frmPolarView.cpp)
