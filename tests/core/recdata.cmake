# Tests of src/core/recdata
kro_core_test(test_gbktext recdata/test_gbktext.cpp)
kro_core_test(test_rectypes recdata/test_rectypes.cpp)
kro_core_test(test_recchan recdata/test_recchan.cpp)
kro_core_test(test_datablocks recdata/test_datablocks.cpp)
kro_core_test(test_recfile_load recdata/test_recfile_load.cpp)
kro_core_test(test_recfile_write recdata/test_recfile_write.cpp)
kro_core_test(test_recfile_time recdata/test_recfile_time.cpp)
kro_core_test(test_recfile_threads recdata/test_recfile_threads.cpp)
