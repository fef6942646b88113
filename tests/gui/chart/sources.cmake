# GUI tests of src/gui/chart: axes, the ruler line, the polar series and cursor
kro_gui_test(test_chartaxis chart/test_chartaxis.cpp)
kro_gui_test(test_rulerline chart/test_rulerline.cpp)
kro_gui_test(test_polar_chart chart/test_polar_chart.cpp)
kro_gui_test(test_polar_cursor chart/test_polar_cursor.cpp)
