# GUI tests of the chart layer and the trend view
kro_gui_test(test_chartaxis chart/test_chartaxis.cpp)
kro_gui_test(test_trend_rangebar views/test_trend_rangebar.cpp)
kro_gui_test(test_rulerline chart/test_rulerline.cpp)
kro_gui_test(test_trend_viewset views/test_trend_viewset.cpp)
kro_gui_test(test_trend_points views/test_trend_points.cpp)
kro_gui_test(test_trend_view views/test_trend_view.cpp)
kro_gui_test(test_trend_envelope views/test_trend_envelope.cpp)
