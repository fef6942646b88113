# Units of src/gui/views: the document views, the child-view contract and their dialogs (paths
# relative to src/gui)
list(APPEND KRO_GUI_SOURCES
  views/frmChildView.cpp
  views/uPickers.cpp
  views/uViewFactory.cpp
  views/frmGridView.cpp
  views/uGridReport.cpp
  views/frmChanSet.cpp
  views/uChanBox.cpp
  views/frmBarView.cpp
  views/frmDigitView.cpp
  views/uTimeRangeBox.cpp
  views/frmRangeSet.cpp
  views/frmFilterSet.cpp
  # the trend view and its parts
  views/uRangeBar.cpp
  views/uTrendPoints.cpp
  views/uTimeZoom.cpp
  views/frmKroConfig.cpp
  views/frmTrendView.cpp
  # the polar view
  views/frmPolarView.cpp)

# The grid view's report template lies beside the executables.
configure_file(${PROJECT_SOURCE_DIR}/resources/RptTemplate.krt ${KRO_APP_DIR}/RptTemplate.krt COPYONLY)
