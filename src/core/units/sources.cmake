# Units of src/core/units
list(APPEND KRO_CORE_SOURCES units/uDateTime.cpp)
