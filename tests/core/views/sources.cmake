# Tests of src/core/views
kro_core_test(test_recdocmgr views/test_recdocmgr.cpp)
kro_core_test(test_rangecheck views/test_rangecheck.cpp)
kro_core_test(test_kroconfig views/test_kroconfig.cpp)
