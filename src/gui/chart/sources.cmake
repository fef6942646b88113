# Units of src/gui/chart: our chart layer on QPainter, with the polar series and cursor (paths
# relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  chart/uChartFormat.cpp
  chart/uChartAxis.cpp
  chart/uChartSeries.cpp
  chart/uChartTools.cpp
  chart/uChart.cpp
  chart/uChartListBox.cpp
  chart/uChartPreview.cpp
  chart/uRulerLine.cpp
  chart/uPolarChart.cpp
  chart/uPolarCursor.cpp)
