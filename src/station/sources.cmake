# Units of the station executable (paths relative to src/station)
list(APPEND KRO_STATION_SOURCES main.cpp)
