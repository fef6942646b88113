# GUI tests of src/gui/views
kro_gui_test(test_gridview views/test_gridview.cpp)
kro_gui_test(test_gridprint views/test_gridprint.cpp)
kro_gui_test(test_chanset views/test_chanset.cpp)
kro_gui_test(test_chanbox views/test_chanbox.cpp)
kro_gui_test(test_digitview views/test_digitview.cpp)
