# GUI tests of src/gui/views
kro_gui_test(test_gridview views/test_gridview.cpp)
kro_gui_test(test_gridprint views/test_gridprint.cpp)
kro_gui_test(test_chanset views/test_chanset.cpp)
kro_gui_test(test_chanbox views/test_chanbox.cpp)
kro_gui_test(test_digitview views/test_digitview.cpp)
# the trend view
kro_gui_test(test_trend_rangebar views/test_trend_rangebar.cpp)
kro_gui_test(test_trend_viewset views/test_trend_viewset.cpp)
kro_gui_test(test_trend_points views/test_trend_points.cpp)
kro_gui_test(test_trend_view views/test_trend_view.cpp)
kro_gui_test(test_trend_envelope views/test_trend_envelope.cpp)
# the polar view
kro_gui_test(test_polar_view views/test_polar_view.cpp)
