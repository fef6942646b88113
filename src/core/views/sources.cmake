# Units of src/core/views
list(APPEND KRO_CORE_SOURCES views/uRecView.cpp views/uRangeCheck.cpp)
