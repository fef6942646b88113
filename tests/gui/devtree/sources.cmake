# GUI tests of src/gui/devtree
kro_gui_test(test_devtree_dialogs devtree/test_devtree_dialogs.cpp)
kro_gui_test(test_devtree_form devtree/test_devtree_form.cpp)
# The station in multi-device mode, recording from two kro-sim processes over TCP.
kro_gui_test(test_multidevice devtree/test_multidevice.cpp)
add_dependencies(test_multidevice kro-sim)
