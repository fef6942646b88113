# Live values over MQTT: kro_mqtt, on the core and libmosquitto, linked by the station and kro-cli.
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
add_library(kro_mqtt STATIC mqtt/uMqttSettings.cpp mqtt/uMqttPayload.cpp mqtt/uMqttPublisher.cpp)
target_include_directories(kro_mqtt PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/mqtt)
target_link_libraries(kro_mqtt PUBLIC kro_core PRIVATE PkgConfig::MOSQUITTO)
