# GUI tests of src/gui/comm
kro_gui_test(test_comset comm/test_comset.cpp)
kro_gui_test(test_reccomm comm/test_reccomm.cpp)
# The station recording from kro-sim over TCP.
kro_gui_test(test_acquisition comm/test_acquisition.cpp)
add_dependencies(test_acquisition kro-sim)
# The "History Data" window downloading kro-sim's history files over TCP.
kro_gui_test(test_hisdata comm/test_hisdata.cpp)
add_dependencies(test_hisdata kro-sim kro-cli)
