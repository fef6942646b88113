# The polar series and the polar cursor of the chart layer (paths relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  chart/uPolarChart.cpp
  chart/uPolarCursor.cpp)
