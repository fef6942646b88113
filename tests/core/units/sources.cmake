# Tests of src/core/units
kro_core_test(test_utf units/test_utf.cpp)
kro_core_test(test_asyncfile units/test_asyncfile.cpp)
kro_core_test(test_inifile units/test_inifile.cpp)
kro_core_test(test_zipwriter units/test_zipwriter.cpp)
