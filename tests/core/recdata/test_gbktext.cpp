// Fixed-length text fields: GBK bytes in the file, UTF-8 in memory.
#include "uRecTypes.h"

#include <gtest/gtest.h>

namespace {
// "通道" in GBK
const std::string cTongDao = "\xCD\xA8\xB5\xC0";
} // namespace

TEST(FixedText, ReadsTheWholeFieldConvertedAndTrimmed) {
    struct TCase {
        std::string Field;
        std::string Expected;
    };
    const TCase cases[] = {
        {std::string("ABC\0\0\0\0\0", 8), "ABC"},
        {std::string(" \t AB C\r\n\0", 10), "AB C"},
        {std::string(16, '\0'), ""},
        {cTongDao + "1" + std::string(11, '\0'), "通道1"},
        {"\xB2\xE2\xCA\xD4\xC9\xE8\xB1\xB8" + std::string(8, '\0'), "测试设备"},
        // A name as long as its field has no terminator and reads back whole.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
        {std::string(15, 'x') + "\x80", std::string(15, 'x') + "€"},
        // Bytes that are no GBK are shown as "?" instead of being dropped or cut off.
        {std::string("\xFF"
                     "AB\0",
                     4),
         "?AB"},
        {"AB\xCD", "AB?"}, // a double-byte character cut off by the field's end
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FixedToStr(c.Field.data(), c.Field.size()), c.Expected) << c.Expected;
}

TEST(FixedText, WritesZeroPaddedAndCutsBeforeAHalfCharacter) {
    struct TCase {
        std::string Text;
        size_t Len;
        std::string Expected;
    };
    const TCase cases[] = {
        {"mV", 8, std::string("mV\0\0\0\0\0\0", 8)},
        {"", 4, std::string(4, '\0')},
        {std::string(32, 'n'), 32, std::string(32, 'n')}, // fills the field, no terminator
        {std::string(33, 'n'), 32, std::string(32, 'n')}, // a longer text is cut
        {"通道", 4, cTongDao},                            // exactly fits
        {"通道", 3, std::string("\xCD\xA8\0", 3)},        // never half a character
        {"A通道", 4, std::string("A\xCD\xA8\0", 4)},
        {"通道1", 16, cTongDao + "1" + std::string(11, '\0')},
        {"a😀b", 4, std::string("a?b\0", 4)}, // not in GBK
        {"€", 2, std::string("\x80\0", 2)},
        {std::string("a\xE4"
                     "b",
                     3),
         4, std::string("a?b\0", 4)}, // invalid UTF-8
    };
    for (const TCase& c : cases) {
        std::string field(c.Len, '#');
        StrToFixed(c.Text, field.data(), field.size());
        EXPECT_EQ(field, c.Expected) << c.Text << " in " << c.Len;
    }
}

TEST(FixedText, NamesSurviveARoundTripThroughTheirField) {
    for (const std::string name : {"通道12", "测试设备", "Vantel-S10", "温度 °C", "Nm3/h", "压力(MPa)"}) {
        char field[32];
        StrToFixed(name, field);
        EXPECT_EQ(FixedToStr(field), name);
    }
}
