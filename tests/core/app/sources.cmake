# Tests of src/core/app
kro_core_test(test_apputils app/test_apputils.cpp)
kro_core_test(test_startup app/test_startup.cpp)
kro_core_test(test_language app/test_language.cpp)
