# The trend view and its parts (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  views/uRangeBar.cpp
  views/uTrendPoints.cpp
  views/uTimeZoom.cpp
  views/frmKroConfig.cpp
  views/frmTrendView.cpp)
