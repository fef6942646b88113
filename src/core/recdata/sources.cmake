# Units of src/core/recdata: the history file and its records, and the data tools on history files
# (merge, statistics, accumulation report, spreadsheet export, find)
list(APPEND KRO_CORE_SOURCES
  recdata/uGbkText.cpp
  recdata/uRecTypes.cpp
  recdata/uRecChan.cpp
  recdata/uDataBlocks.cpp
  recdata/uRecFile.cpp
  recdata/uRecFileCheck.cpp
  recdata/uRecTestData.cpp
  recdata/uRecFileMerge.cpp
  recdata/uRecStatistics.cpp
  recdata/uRecAccum.cpp
  recdata/uExcelExport.cpp
  recdata/uSheetExport.cpp
  recdata/uXlsxBook.cpp
  recdata/uRecFind.cpp)
