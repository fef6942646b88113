# GUI tests of the polar series, the polar cursor and the polar view
kro_gui_test(test_polar_chart chart/test_polar_chart.cpp)
kro_gui_test(test_polar_cursor chart/test_polar_cursor.cpp)
kro_gui_test(test_polar_view views/test_polar_view.cpp)
