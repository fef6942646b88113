# GUI tests of the range and filter dialogs of src/gui/views
kro_gui_test(test_rangeset tools/test_rangeset.cpp)
kro_gui_test(test_filterset tools/test_filterset.cpp)
