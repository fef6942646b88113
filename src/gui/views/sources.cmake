# Units of src/gui/views (paths relative to src/gui)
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
  views/frmFilterSet.cpp)

# The grid view's report template lies beside the executables.
configure_file(${PROJECT_SOURCE_DIR}/resources/RptTemplate.krt ${KRO_APP_DIR}/RptTemplate.krt COPYONLY)
