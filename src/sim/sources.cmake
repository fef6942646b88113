# Units of kro-sim
list(APPEND KRO_SIM_SOURCES main.cpp simHistory.cpp simRecorder.cpp simServer.cpp)
