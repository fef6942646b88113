# Tests of the data tools on history files (src/core/recdata): merge, statistics, accumulation
# report, spreadsheet export, find and replace
kro_core_test(test_merge recdata/test_merge.cpp)
kro_core_test(test_statistics recdata/test_statistics.cpp)
kro_core_test(test_accum recdata/test_accum.cpp)
kro_core_test(test_export recdata/test_export.cpp)
kro_core_test(test_find recdata/test_find.cpp)
