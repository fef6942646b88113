# Tests of the trend view's display configuration
kro_core_test(test_kroconfig views/test_kroconfig.cpp)
