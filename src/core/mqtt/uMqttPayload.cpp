/*
 * Turns a recording's history file into MQTT topic names and JSON messages. MqttTopicLevel cleans
 * one name into a single topic level, and MqttDeviceTopic joins the prefix, port and device with
 * it. MqttDescriptionPayload writes the unit header and one object per channel. MqttRowPayload
 * converts a row's raw codes to engineering values using each channel's decimals and alarm test.
 * Both payloads are written as compact JSON through TJsonWriter into the string they return. Both
 * get their time from RowTimeText, so a time that cannot be converted gives an empty string
 * instead of an exception.
 */
#include "uMqttPayload.h"

#include "jsonWriter.h"
#include "uRecFile.h"

#include <algorithm>
#include <cstdio>

namespace {

// This value is treated specially only for version-1 files; in any other version it is converted
// like every other code.
constexpr uint16_t cBreakCode = 0xFFFF;

// The time of row aRow; "" when the file's start time is no valid date.
std::string RowTimeText(const TRecFile& aFile, int aRow) {
    try {
        return aFile.RowToTime(aRow).ToText();
    } catch (const EConvertError&) {
        return std::string();
    }
}

// Decimals are clamped to 0..9: 21.456 with 2 gives "21.46", and with -1 gives "21".
std::string FixedDecimals(double aValue, int aDecimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(aDecimals, 0, 9), aValue);
    return buf;
}

} // namespace

std::string MqttTopicLevel(const std::string& aName) {
    if (aName.empty())
        return "_";
    std::string level = aName;
    for (char& ch : level) {
        const auto c = static_cast<unsigned char>(ch);
        // "T/1#a" becomes "T_1_a". Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 names
        // keep their characters.
        if (c < 0x20 || c == 0x7F || ch == '/' || ch == '+' || ch == '#')
            ch = '_';
    }
    return level;
}

std::string MqttDeviceTopic(const std::string& aPrefix, const std::string& aPort,
                            const std::string& aDevice) {
    // Prefix "plant/a", port "COM3" and device "T1" give "plant/a/COM3/T1". An empty prefix gives
    // "COM3/T1", with no leading slash.
    std::string topic = aPrefix;
    if (!topic.empty())
        topic += '/';
    return topic + MqttTopicLevel(aPort) + "/" + MqttTopicLevel(aDevice);
}

std::string MqttDescriptionPayload(const TRecFile& aFile, const std::string& aPort,
                                   const std::string& aDevice) {
    const TUnitInfo unit = aFile.UnitInfo();
    std::string out;
    TJsonWriter json(out, 0);
    json.BeginObject();
    json.StringMember("port", aPort);
    json.StringMember("device", aDevice);
    json.Key("unit");
    json.BeginObject();
    json.StringMember("product", FixedToStr(unit.ProductName));
    json.StringMember("name", FixedToStr(unit.UnitName));
    json.UIntMember("version", aFile.Version());
    json.UIntMember("interval", static_cast<uint64_t>(aFile.RecInterval()));
    json.EndObject();
    json.StringMember("start", RowTimeText(aFile, 0));
    json.Key("channels");
    json.BeginArray();
    for (int c = 0; c < aFile.ChanCount(); ++c) {
        const TRecChan* chan = aFile.GetRecChan(c);
        json.BeginObject();
        json.UIntMember("index", static_cast<uint64_t>(c));
        json.StringMember("name", chan->ChName());
        json.StringMember("unit", chan->ChUnit());
        json.Key("low");
        json.Double(chan->ScaleMin());
        json.Key("high");
        json.Double(chan->ScaleMax());
        // UIntMember takes no negative, so a negative decimals count is published as 0.
        json.UIntMember("decimals", static_cast<uint64_t>(std::max(0, chan->Decimals())));
        json.Key("alarmLow");
        json.Double(chan->AlarmLow());
        json.Key("alarmHigh");
        json.Double(chan->AlarmHigh());
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return out;
}

std::string MqttRowPayload(const TRecFile& aFile, const std::string& aPort, const std::string& aDevice,
                           int aRow, const uint16_t* aCodes, int aCount) {
    // aCodes must hold at least this many entries; codes for channels beyond the file's count are
    // ignored.
    const int count = std::min(aCount, aFile.ChanCount());
    const bool breakCodes = aFile.Version() == 1;
    std::string out;
    TJsonWriter json(out, 0);
    json.BeginObject();
    json.StringMember("port", aPort);
    json.StringMember("device", aDevice);
    // A negative row is published as 0, because the member is unsigned.
    json.UIntMember("row", static_cast<uint64_t>(std::max(0, aRow)));
    json.StringMember("time", RowTimeText(aFile, aRow));
    json.Key("values");
    json.BeginArray();
    // The writer streams, so the values array must be closed before the alarms array opens; the
    // flags are kept here as '0'/'1' until then. For example, a version-1 file with codes {0xFFFF,
    // 1234} gives values [null, v] and alarms [false, IsAlarm(v)].
    std::string alarms;
    for (int c = 0; c < count; ++c) {
        const TRecChan* chan = aFile.GetRecChan(c);
        const uint16_t code = aCodes[c];
        bool alarm = false;
        if (breakCodes && code == cBreakCode) {
            json.Null();
        } else {
            const double value = chan->RawToEU(code);
            json.RawNumber(FixedDecimals(value, chan->Decimals()));
            alarm = chan->IsAlarm(value);
        }
        alarms += alarm ? '1' : '0';
    }
    json.EndArray();
    json.Key("alarms");
    json.BeginArray();
    for (const char a : alarms)
        json.Bool(a == '1');
    json.EndArray();
    json.EndObject();
    return out;
}
