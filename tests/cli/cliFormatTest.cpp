// The text forms that kro-cli's output rests on: JSON strings and structure, exact decimals of
// scaled fields, floats that read back unchanged.
#include "cliFormat.h"
#include "jsonReader.h"
#include "jsonWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Bytes below 0x20 are escaped, 0x7f and '/' pass unchanged, and every malformed UTF-8 form (a
// stray byte, a cut-off sequence, an overlong form, a surrogate) becomes one U+FFFD, the bytes EF
// BF BD.
TEST(JsonQuote, EscapesWhatJsonForbidsAndPassesUtf8) {
    const struct {
        std::string In, Out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"通道1 ℃ 😀", "\"通道1 ℃ 😀\""}, // two-, three- and four-byte forms
        {"a\xff"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},                              // a byte that starts nothing
        {"\xE9\x80", "\"\xEF\xBF\xBD\""},     // a sequence cut off at the end
        {"\xC0\xAF", "\"\xEF\xBF\xBD\""},     // an overlong "/"
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\""}, // a UTF-16 surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        const std::string quoted = JsonQuote(c.In);
        EXPECT_EQ(quoted, c.Out);
        // A strict reader takes every result.
        EXPECT_EQ(ParseJson(quoted).Kind, TJsonValue::jkString);
    }
    // A round trip: control byte, quote, backslash and a three-byte character read back as the
    // same six bytes.
    EXPECT_EQ(ParseJson(JsonQuote(std::string("\x01\"\\通", 6))).Text, std::string("\x01\"\\通", 6));
}

TEST(JsonWriter, PlacesCommasAndClosesNestedValues) {
    // Without indent and with indent 2 the output must parse to the same structure; the exact text
    // is checked only for indent 0.
    for (const int indent : {0, 2}) {
        SCOPED_TRACE(indent);
        std::string out;
        TJsonWriter json(out, indent);
        json.BeginObject();
        json.StringMember("s", "x");
        json.Key("empty");
        json.BeginArray();
        json.EndArray();
        json.Key("list");
        json.BeginArray();
        json.Int(-3);
        json.BeginObject();
        json.EndObject();
        json.Null();
        json.Bool(false);
        json.RawNumber("-0.05");
        json.Float(NAN);
        json.Float(0.1f);
        json.EndArray();
        // The largest unsigned 64-bit value, written without loss.
        json.UIntMember("n", 18446744073709551615ull);
        json.EndObject();
        EXPECT_TRUE(json.Complete());

        const TJsonValue v = ParseJson(out);
        EXPECT_EQ(v.Keys(), (std::vector<std::string>{"s", "empty", "list", "n"}));
        EXPECT_EQ(v["empty"].Size(), 0u);
        const TJsonValue& list = v["list"];
        ASSERT_EQ(list.Size(), 7u);
        // The reader keeps numbers as their text, so each is compared as a string.
        EXPECT_EQ(list[0].Text, "-3");
        EXPECT_EQ(list[1].Kind, TJsonValue::jkObject);
        EXPECT_TRUE(list[2].IsNull());
        EXPECT_EQ(list[3].Kind, TJsonValue::jkBool);
        EXPECT_EQ(list[4].Text, "-0.05");
        // The writer puts null in place of NaN.
        EXPECT_TRUE(list[5].IsNull()); // NaN has no JSON form
        EXPECT_EQ(list[6].Text, "0.1");
        EXPECT_EQ(v["n"].Text, "18446744073709551615");
        if (indent == 0) {
            EXPECT_EQ(out, "{\"s\":\"x\",\"empty\":[],\"list\":[-3,{},null,false,-0.05,null,0.1],"
                           "\"n\":18446744073709551615}");
        }
    }
}

// Point is the number of decimals; INT32_MIN, whose magnitude is larger than INT32_MAX, must still
// give all its digits, with 12 decimals as "-0.002147483648".
TEST(ScaledToText, GivesTheExactDecimal) {
    const struct {
        int32_t Value;
        unsigned Point;
        const char* Text;
    } cases[] = {
        {1234, 1, "123.4"},
        {800, 1, "80.0"},
        {0, 0, "0"},
        {0, 3, "0.000"},
        {-5, 2, "-0.05"},
        {5, 1, "0.5"},
        {-5, 1, "-0.5"},
        {1, 4, "0.0001"},
        {7, 0, "7"},
        {100, 2, "1.00"},
        {INT32_MAX, 0, "2147483647"},
        {INT32_MIN, 2, "-21474836.48"},
        {INT32_MIN, 12, "-0.002147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaledToText(c.Value, c.Point), c.Text) << c.Value << " with " << c.Point;
        // A number exactly as a reader takes it.
        EXPECT_EQ(ParseJson(ScaledToText(c.Value, c.Point)).Text, c.Text);
    }
}

TEST(FloatToText, ReadsBackAsTheSameFloat) {
    // Each value, down to FLT_MIN and up to FLT_MAX, must read back through strtof as exactly the
    // same float.
    for (const float f : {0.0f, 1.5f, 0.1f, -2.25f, 1e20f, 10000.0f, FLT_MIN, FLT_MAX, 3.14159274f}) {
        const std::string text = FloatToText(f);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
    }
    // 0.1f comes out as the short "0.1" and 10000 with no decimal point, while infinity and NaN
    // use the words "inf" and "nan".
    EXPECT_EQ(FloatToText(0.1f), "0.1");
    EXPECT_EQ(FloatToText(10000.0f), "10000");
    EXPECT_EQ(FloatToText(INFINITY), "inf");
    EXPECT_EQ(FloatToText(NAN), "nan");
}

} // namespace
