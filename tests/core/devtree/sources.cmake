# Tests of src/core/devtree
kro_core_test(test_devtree devtree/test_devtree.cpp)
