// The MQTT topics and payloads of a recorder, and the broker settings (ini section and address).
#include "TempFolder.h"
#include "uIniFile.h"
#include "uMqttPayload.h"
#include "uMqttSettings.h"
#include "uRecFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct TTopicCase {
    const char* Prefix;
    const char* Port;
    const char* Device;
    const char* Topic;
};

TEST(MqttTopic, OneLevelPerPortAndDevice) {
    // Slashes, MQTT wildcards and control characters in the port or device become underscores, so
    // each stays exactly one topic level; the prefix is kept as given, and an empty prefix adds no
    // level.
    const TTopicCase cases[] = {
        {"kro", "P1", "D1", "kro/P1/D1"},
        {"", "P1", "D1", "P1/D1"},
        {"plant/hall 2", "P1", "D1", "plant/hall 2/P1/D1"}, // a prefix of several levels
        {"kro", "P/1", "D+#", "kro/P_1/D__"},               // no extra level, no wildcard
        {"kro", "", "D1", "kro/_/D1"},                      // no empty level
        {"kro", "P\x01\x7F", "锅炉", "kro/P__/锅炉"},       // control characters; UTF-8 stays
    };
    for (const TTopicCase& c : cases) {
        SCOPED_TRACE(c.Topic);
        // The description and row topics are the device topic with a fixed last level appended.
        const std::string topic = MqttDeviceTopic(c.Prefix, c.Port, c.Device);
        EXPECT_EQ(topic, c.Topic);
        EXPECT_EQ(MqttDescriptionTopic(topic), std::string(c.Topic) + "/description");
        EXPECT_EQ(MqttRowTopic(topic), std::string(c.Topic) + "/row");
    }
}

TEST(MqttSettings, AddressOfKroCli) {
    struct TCase {
        const char* Url;
        const char* Host;
        int Port;
        const char* Prefix;
    };
    // Without a port the address gets 1883; a trailing slash is dropped from the prefix; bracketed
    // IPv6 hosts are stored without their brackets.
    const TCase good[] = {
        {"mqtt://broker", "broker", 1883, ""},
        {"mqtt://broker/kro", "broker", 1883, "kro"},
        {"mqtt://broker:1884/plant/kro", "broker", 1884, "plant/kro"},
        {"mqtt://10.0.0.5:65535/kro/", "10.0.0.5", 65535, "kro"},
        {"mqtt://[::1]:1885/kro", "::1", 1885, "kro"},
        {"mqtt://[fe80::1]/kro", "fe80::1", 1883, "kro"},
    };
    for (const TCase& c : good) {
        SCOPED_TRACE(c.Url);
        TMqttSettings s;
        // A value set before parsing shows that ParseMqttUrl only overwrites what the address
        // carries.
        s.User = "kept";
        ASSERT_NO_THROW(ParseMqttUrl(c.Url, s));
        EXPECT_EQ(s.Host, c.Host);
        EXPECT_EQ(s.Port, c.Port);
        EXPECT_EQ(s.Prefix, c.Prefix);
        EXPECT_EQ(s.User, "kept"); // what the address does not carry comes from the settings
    }
    // Refused: another scheme or none, an empty host, port 0 or above 65535, a non-numeric, empty
    // or spaced port, wildcards in the prefix, and a bracket left open or followed by junk.
    for (const char* bad :
         {"http://broker/kro", "broker:1883/kro", "mqtt://", "mqtt://:1883/kro", "mqtt://broker:0/kro",
          "mqtt://broker:65536/kro", "mqtt://broker:x/kro", "mqtt://broker:/kro", "mqtt://broker:18 83/kro",
          "mqtt://broker/kro/#", "mqtt://broker/+/kro", "mqtt://[::1/kro", "mqtt://[::1]x/kro"}) {
        SCOPED_TRACE(bad);
        TMqttSettings s;
        EXPECT_THROW(ParseMqttUrl(bad, s), std::invalid_argument);
        // A refused address must leave the settings as they were, not half filled.
        EXPECT_EQ(s.Host, ""); // nothing taken from a refused address
    }
}

TEST(MqttSettings, IniSection) {
    TTempFolder dir;
    TIniFile ini(dir / "kro.ini");
    // An empty ini gives disabled settings with default port 1883 and prefix "kro"; Enabled turns
    // true once a Host is written below.
    TMqttSettings none = ReadMqttSettings(ini);
    EXPECT_FALSE(none.Enabled());
    EXPECT_EQ(none.Port, 1883);
    EXPECT_EQ(none.Prefix, "kro");
    // Without a ClientId the default begins with "kro-".
    EXPECT_EQ(none.ClientIdOrDefault().rfind("kro-", 0), 0u);

    ini.WriteString("MQTT", "Host", "broker.plant");
    ini.WriteString("MQTT", "Port", "8883");
    ini.WriteString("MQTT", "Prefix", "plant/hall2/");
    ini.WriteString("MQTT", "ClientId", "station-7");
    ini.WriteString("MQTT", "User", "kro");
    ini.WriteString("MQTT", "Password", "secret");
    ini.WriteString("MQTT", "CaFile", "/etc/ssl/plant-ca.pem");
    TMqttSettings s = ReadMqttSettings(ini);
    EXPECT_TRUE(s.Enabled());
    EXPECT_EQ(s.Host, "broker.plant");
    EXPECT_EQ(s.Port, 8883);
    // The trailing slash of the written prefix is dropped.
    EXPECT_EQ(s.Prefix, "plant/hall2");
    EXPECT_EQ(s.ClientIdOrDefault(), "station-7");
    EXPECT_EQ(s.User, "kro");
    EXPECT_EQ(s.Password, "secret");
    EXPECT_EQ(s.CaFile, "/etc/ssl/plant-ca.pem");
    EXPECT_EQ(s.Address(), "broker.plant:8883/plant/hall2");

    // A port out of 1 ... 65535 or not a number falls back to 1883.
    for (const char* port : {"0", "65536", "-1", "many"}) {
        ini.WriteString("MQTT", "Port", port);
        EXPECT_EQ(ReadMqttSettings(ini).Port, 1883) << port;
    }
}

// A recording of two channels as a recorder of data version aVersion leaves it: "T1" 0.0 ... 100.0
// with one decimal and alarms below 10.0 and above 90.0; "P\"2" -1.00 ... 5.00 with two decimals and
// alarms below -0.50 and above 4.00; a row every 5 s from 2026-01-02 03:04:05.
class MqttPayload : public testing::Test {
protected:
    void Make(uint16_t aVersion) {
        // The earlier TRecFile is destroyed first because the new one uses the same path.
        File.reset(); // the file of an earlier case is closed before it is made again
        File = std::make_unique<TRecFile>(Dir / "rec.NHD");
        File->WriteRealData();
        TUnitInfo unit{};
        StrToFixed("KRO-700", unit.ProductName);
        StrToFixed("Boiler 1", unit.UnitName);
        unit.ChanNum = 2;
        unit.RecInterval = 5;
        unit.Version = aVersion;
        File->SetUnitInfo(unit);
        // Limits are fixed-point numbers with their decimal count: 1000 at point 1 is 100.0, -50
        // at point 2 is -0.50.
        File->SetChanInfo(0, Chan("T1", "°C", 1, 0, 0, 1000, 1, 100, 1, 900, 1));
        File->SetChanInfo(1, Chan("P\"2", "bar", 2, -100, 2, 500, 2, -50, 2, 400, 2));
        TDataRow row{50.0, 1.0};
        for (int r = 0; r < 3; ++r)
            File->WriteRow(r, row);
        TRecInfo rec = File->RecInfo();
        // Only the start time is changed; the rest of RecInfo is what the three written rows left.
        rec.StartTime = DateTimeToMark(TDateTime::Encode(2026, 1, 2, 3, 4, 5, 0));
        File->SetRecInfo(rec);
    }

    static TChanInfo Chan(const char* aName, const char* aUnit, int aPoint, int aLow, int aLowPt, int aHigh,
                          int aHighPt, int aAlmL, int aAlmLPt, int aAlmH, int aAlmHPt) {
        TChanInfo c{};
        StrToFixed(aName, c.ChanName);
        StrToFixed(aUnit, c.UnitName);
        c.Point = static_cast<uint16_t>(aPoint);
        c.Low = aLow;
        c.Low_point = static_cast<uint8_t>(aLowPt);
        c.Range = aHigh;
        c.Range_point = static_cast<uint8_t>(aHighPt);
        c.AlmL = aAlmL;
        c.AlmL_point = static_cast<uint8_t>(aAlmLPt);
        c.AlmH = aAlmH;
        c.AlmH_point = static_cast<uint8_t>(aAlmHPt);
        c.Display = 1;
        return c;
    }

    TTempFolder Dir;
    std::unique_ptr<TRecFile> File;
};

} // namespace

TEST_F(MqttPayload, DescriptionCarriesUnitAndChannels) {
    Make(1);
    // The quote in the channel name is escaped, and limits are printed as plain numbers without
    // padding to the channel's decimals.
    EXPECT_EQ(MqttDescriptionPayload(*File, "P1", "D1"),
              "{\"port\":\"P1\",\"device\":\"D1\","
              "\"unit\":{\"product\":\"KRO-700\",\"name\":\"Boiler 1\",\"version\":1,\"interval\":5},"
              "\"start\":\"2026-01-02 03:04:05\",\"channels\":["
              "{\"index\":0,\"name\":\"T1\",\"unit\":\"°C\",\"low\":0,\"high\":100,\"decimals\":1,"
              "\"alarmLow\":10,\"alarmHigh\":90},"
              "{\"index\":1,\"name\":\"P\\\"2\",\"unit\":\"bar\",\"low\":-1,\"high\":5,\"decimals\":2,"
              "\"alarmLow\":-0.5,\"alarmHigh\":4}]}");
}

TEST_F(MqttPayload, RowValuesWithDecimalsAlarmsAndBreaks) {
    struct TCase {
        uint16_t Version;
        uint16_t Codes[2];
        const char* Tail; // from "values" on
    };
    // Traced for version 1: 32767/65534 is 0.5, giving 0 + 0.5 × 100 = 50.0 and -1 + 0.5 × 6 =
    // 2.00; 58981/65534 is about 0.9, giving 4.40, above the 4.00 alarm. Version 0: 6554 gives
    // 10.0, which is not below 10.0, so no alarm; 16384 gives 0.50.
    const TCase cases[] = {
        // Version 1 divides by 65534; its code 65535 is the break: no value, no alarm.
        {1, {32767, 32767}, "\"values\":[50.0,2.00],\"alarms\":[false,false]}"},
        {1, {0, 0}, "\"values\":[0.0,-1.00],\"alarms\":[true,true]}"},
        {1, {65534, 65535}, "\"values\":[100.0,null],\"alarms\":[true,false]}"},
        {1, {65535, 58981}, "\"values\":[null,4.40],\"alarms\":[false,true]}"},
        // Version 0 has no break code: 65535 is the top of the scale.
        {0, {65535, 65535}, "\"values\":[100.0,5.00],\"alarms\":[true,true]}"},
        {0, {6554, 16384}, "\"values\":[10.0,0.50],\"alarms\":[false,false]}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << c.Version << " codes " << c.Codes[0] << " " << c.Codes[1]);
        // Each case remakes the file because the data version lives in the unit info.
        Make(c.Version);
        // Row 2 at a 5 s interval is 10 s after the 03:04:05 start, hence 03:04:15; the trailing 2
        // is the number of codes.
        EXPECT_EQ(
            MqttRowPayload(*File, "P1", "D1", 2, c.Codes, 2),
            std::string("{\"port\":\"P1\",\"device\":\"D1\",\"row\":2,\"time\":\"2026-01-02 03:04:15\",") +
                c.Tail);
    }
}

TEST_F(MqttPayload, FewerCodesThanChannelsGiveFewerValues) {
    Make(1);
    const uint16_t codes[1] = {32767};
    // One code yields one value and one alarm although the unit has two channels; row 0 carries
    // the start time itself.
    EXPECT_EQ(MqttRowPayload(*File, "P1", "D1", 0, codes, 1),
              "{\"port\":\"P1\",\"device\":\"D1\",\"row\":0,\"time\":\"2026-01-02 03:04:05\","
              "\"values\":[50.0],\"alarms\":[false]}");
}
