# GUI tests of src/gui/devtree
kro_gui_test(test_devtree_dialogs devtree/test_devtree_dialogs.cpp)
kro_gui_test(test_devtree_form devtree/test_devtree_form.cpp)
# The station in multi-device mode, recording from two kro-sim processes over TCP.
kro_gui_test(test_multidevice devtree/test_multidevice.cpp ${PROJECT_SOURCE_DIR}/tests/core/comm/SimProcess.cpp)
target_include_directories(test_multidevice PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/comm)
add_dependencies(test_multidevice kro-sim)
