# Tests of src/core/recdata
kro_core_test(test_gbktext recdata/test_gbktext.cpp)
kro_core_test(test_rectypes recdata/test_rectypes.cpp)
kro_core_test(test_recchan recdata/test_recchan.cpp)
kro_core_test(test_datablocks recdata/test_datablocks.cpp)
kro_core_test(test_recfile_load recdata/test_recfile_load.cpp)
kro_core_test(test_recfile_write recdata/test_recfile_write.cpp)
kro_core_test(test_recfile_time recdata/test_recfile_time.cpp)
kro_core_test(test_recfile_threads recdata/test_recfile_threads.cpp)
kro_core_test(test_store_values recdata/test_store_values.cpp)
kro_core_test(test_sheetexport recdata/test_sheetexport.cpp)
kro_core_test(test_recfile_open recdata/test_recfile_open.cpp)
# the data tools on history files: merge, statistics, accumulation report, spreadsheet export,
# find and replace
kro_core_test(test_merge recdata/test_merge.cpp)
kro_core_test(test_statistics recdata/test_statistics.cpp)
kro_core_test(test_accum recdata/test_accum.cpp)
kro_core_test(test_export recdata/test_export.cpp)
kro_core_test(test_find recdata/test_find.cpp)
