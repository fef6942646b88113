#include "uUtf.h"

#include <gtest/gtest.h>

TEST(Utf, ConvertsBothWaysAndReplacesMalformedInput) {
    struct TCase {
        std::string Utf8;
        std::u16string Utf16;
        std::string BackToUtf8; // the UTF-8 the UTF-16 converts back to
    };
    const TCase cases[] = {
        {"", u"", ""},
        {"Ai 12", u"Ai 12", "Ai 12"},
        {"捕获到异常：", u"捕获到异常：", "捕获到异常："},
        {"\xC2\xB0"
         "C",
         u"\u00B0C",
         "\xC2\xB0"
         "C"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"}, // outside the basic plane: a pair
        {"a\xFF"
         "b",
         u"a\xFFFD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                       // a byte that starts nothing
        {"\xE4\xB8", u"\xFFFD", "\xEF\xBF\xBD"},     // cut short at the end
        {"\xC0\xAF", u"\xFFFD", "\xEF\xBF\xBD"},     // overlong form of '/'
        {"\xED\xA0\x80", u"\xFFFD", "\xEF\xBF\xBD"}, // an encoded surrogate
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Utf8);
        EXPECT_EQ(Utf8ToUtf16(c.Utf8), c.Utf16);
        EXPECT_EQ(Utf16ToUtf8(c.Utf16), c.BackToUtf8);
    }
    EXPECT_EQ(Utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy"); // a lone surrogate
    EXPECT_EQ(Utf16ToLeBytes(u"A中"), std::string("A\0\x2D\x4E", 4));
}
