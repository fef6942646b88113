# Units of src/core/views: the views' documents, range checks, the trend view's display
# configuration
list(APPEND KRO_CORE_SOURCES views/uRecView.cpp views/uRangeCheck.cpp views/uKroConfig.cpp)
