# The display configuration of the trend view (paths relative to src/core)
list(APPEND KRO_CORE_SOURCES views/uKroConfig.cpp)
