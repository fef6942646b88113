// What a recorder publishes: its topics and the JSON of its description and of each recorded row.
//
//   PREFIX/PORT/DEVICE/description  retained: the unit and its channels (names, units, ranges,
//                                   decimals, alarm limits), sent again at each connection
//   PREFIX/PORT/DEVICE/row          one message per recorded row: row number, time, values, alarms
//
// Both are built from the history file of the recording, so a row published again after a broker
// came back carries exactly what it carried the first time.
#pragma once

#include <cstdint>
#include <string>

class TRecFile;

// aName as one topic level: "/", "+", "#", NUL and control characters become "_" (they would split
// the level or act as wildcards); an empty name becomes "_".
std::string MqttTopicLevel(const std::string& aName);
// PREFIX/PORT/DEVICE: aPrefix as it stands (it may hold several levels; none when empty), the port
// and device names each as one level.
std::string MqttDeviceTopic(const std::string& aPrefix, const std::string& aPort, const std::string& aDevice);
inline std::string MqttDescriptionTopic(const std::string& aDeviceTopic) {
    return aDeviceTopic + "/description";
}
inline std::string MqttRowTopic(const std::string& aDeviceTopic) {
    return aDeviceTopic + "/row";
}

// The description of the recording in aFile (its headers and channels loaded).
std::string MqttDescriptionPayload(const TRecFile& aFile, const std::string& aPort,
                                   const std::string& aDevice);
// Row aRow of aFile from its codes as the file holds them, one per channel (aCount of them). A
// break code of a version-1 file is published as null, not alarmed; every other value with its
// channel's decimals and its channel's alarm test.
std::string MqttRowPayload(const TRecFile& aFile, const std::string& aPort, const std::string& aDevice,
                           int aRow, const uint16_t* aCodes, int aCount);
