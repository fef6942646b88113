// kro-cli end to end: generated files, a file written byte by byte, damaged files and bad command
// lines, each through the built executable.
#include "cliRunner.h"
#include "jsonReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// ---- a history file written byte by byte, independent of the station's own records ----

class TNhdBytes {
public:
    // Sizes the zero-filled buffer as a 256-byte header, 160 bytes per channel record, a 512-byte
    // totals block and then 2 bytes per sample per row. For example, 2 channels and 3 rows give
    // 768 + 320 + 12 = 1100 bytes.
    TNhdBytes(int aChanNum, int aRows)
        : FChanNum(aChanNum), FBytes(768 + 160 * aChanNum + 2 * aChanNum * aRows, '\0') {}

    // Every numeric writer ends here, and at() throws std::out_of_range for an offset past the
    // buffer, so a wrong offset fails loudly instead of growing the file.
    void U8(size_t aOffset, uint8_t aValue) { FBytes.at(aOffset) = static_cast<char>(aValue); }
    void U16(size_t aOffset, uint16_t aValue) { LittleEndian(aOffset, aValue, 2); }
    void U32(size_t aOffset, uint32_t aValue) { LittleEndian(aOffset, aValue, 4); }
    void I32(size_t aOffset, int32_t aValue) { U32(aOffset, static_cast<uint32_t>(aValue)); }
    // Copies the float's bit pattern, not its value, so the 4 bytes in the file are the
    // little-endian encoding of aValue.
    void F32(size_t aOffset, float aValue) {
        uint32_t bits;
        std::memcpy(&bits, &aValue, 4);
        U32(aOffset, bits);
    }
    // Overwrites aBytes.size() bytes in place and writes no terminator, so a name that fills its
    // whole field (as in channel 1) stays unterminated.
    void Text(size_t aOffset, const std::string& aBytes) { FBytes.replace(aOffset, aBytes.size(), aBytes); }
    // Stores six single bytes: year minus 2000, then month, day, hour, minute and second. For
    // example, 2021-01-19 08:30:00 becomes 21, 1, 19, 8, 30, 0.
    void Mark(size_t aOffset, int aYear, int aMonth, int aDay, int aHour, int aMin, int aSec) {
        const int parts[] = {aYear - 2000, aMonth, aDay, aHour, aMin, aSec};
        for (int i = 0; i < 6; ++i)
            U8(aOffset + i, static_cast<uint8_t>(parts[i]));
    }
    // Scaled field i (0 = Low … 9 = AlmDBandHH) of channel aChan with its point count.
    void Scaled(int aChan, int aField, int32_t aValue, uint8_t aPoint) {
        // The ten 4-byte values sit at offsets 68…107 of the channel record and their ten point
        // counts at 108…117.
        I32(Chan(aChan) + 68 + 4 * aField, aValue);
        U8(Chan(aChan) + 108 + aField, aPoint);
    }
    void Sample(int aRow, int aChan, uint16_t aRaw) {
        // Samples are stored row by row, with the channels side by side in each row. For 2
        // channels, row 1 channel 0 lands at 768 + 320 + 2 * 2 = 1092.
        U16(768 + 160 * FChanNum + 2 * (FChanNum * aRow + aChan), aRaw);
    }

    // Channel records follow the 256-byte header; Sum() is the first byte after the last channel
    // record.
    static size_t Chan(int aIndex) { return 256 + 160 * aIndex; }
    size_t Sum() const { return 256 + 160 * FChanNum; }
    const std::string& Bytes() const { return FBytes; }

private:
    // Writes the low byte first.
    void LittleEndian(size_t aOffset, uint32_t aValue, int aCount) {
        for (int i = 0; i < aCount; ++i)
            U8(aOffset + i, static_cast<uint8_t>(aValue >> (8 * i)));
    }
    int FChanNum;
    std::string FBytes;
};

// Two channels, version 1, three rows every 5 s from 2021-01-19 08:30:00; the end time is all
// zeros. Names in GBK, a tag name of exactly 32 bytes, scaled fields with all kinds of point
// counts, break codes in both channels.
std::string HandMadeFile() {
    TNhdBytes f(2, 3);
    // Header layout used below: product name at 0, unit name at 16, unit type at 32, channel count
    // at 34, interval at 36, eight file-type bytes at 38, version at 46, start mark at 128, end
    // mark at 134 (left zero) and row count at 140.
    f.Text(0, "\xB2\xE2\xCA\xD4\xC9\xE8\xB1\xB8"); // "测试设备"
    f.Text(16, "Blr \"A\"\\\x01x");                // quote, backslash and a control character
    // The JSON reports this unit type as decimal "6699" and the text form reports it as hex
    // "0x1a2b".
    f.U16(32, 0x1A2B);
    f.U16(34, 2);
    f.U16(36, 5);
    for (int i = 0; i < 8; ++i)
        f.U8(38 + i, static_cast<uint8_t>(i + 1));
    f.U16(46, 1);
    f.Mark(128, 2021, 1, 19, 8, 30, 0);
    f.U32(128 + 12, 3);

    // Channel record fields written below: name at +0, unit at +32, sType at +64, point at +66,
    // scaled fields from +68, then SumFun, LineX, LineColor, Display and Axis.
    const size_t c0 = TNhdBytes::Chan(0);
    f.Text(c0, "\xCD\xA8\xB5\xC0"
               "1");             // "通道1"
    f.Text(c0 + 32, "\xA1\xE6"); // "℃"
    f.U16(c0 + 64, 0x0102);
    f.U16(c0 + 66, 2);
    // Each value is divided by 10 to the power of its point count, so {-5, 2} reads "-0.05",
    // {12345, 3} reads "12.345", {0, 3} reads "0.000" and {INT32_MIN, 2} reads "-21474836.48", as
    // the expected table in HandMadeFileGivesExactlyItsFields checks.
    const struct {
        int32_t Value;
        uint8_t Point;
    } scaled[10] = {{0, 1},          {1000, 1}, {-5, 2}, {1234, 1}, {12345, 3},
                    {2147483647, 0}, {7, 0},    {0, 3},  {1, 4},    {INT32_MIN, 2}};
    for (int i = 0; i < 10; ++i)
        f.Scaled(0, i, scaled[i].Value, scaled[i].Point);
    f.U8(c0 + 118, 9);           // SumFun
    f.U8(c0 + 119, 4);           // LineX
    // 0x00C08040 is 12615744 in the JSON and "0x00c08040" in the text form.
    f.U32(c0 + 120, 0x00C08040); // LineColor
    f.U8(c0 + 124, 0);           // Display
    f.U8(c0 + 159, 3);           // Axis

    const size_t c1 = TNhdBytes::Chan(1);
    f.Text(c1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"); // 32 bytes, no terminator
    f.Text(c1 + 32, "kPa");
    f.Scaled(1, 0, -1000, 1);
    f.Scaled(1, 1, 1000, 1);
    f.U8(c1 + 119, 1);
    f.U32(c1 + 120, 0x000000FF);
    f.U8(c1 + 124, 1);

    // Totals block: a time mark, the entry count at +6, then pairs of floats (flow, therm) from
    // +8. With the count at 2, only the first two pairs are reported.
    f.Mark(f.Sum(), 2021, 1, 19, 9, 0, 0);
    f.U16(f.Sum() + 6, 2);
    f.F32(f.Sum() + 8, 1.5f);
    f.F32(f.Sum() + 12, 0.1f);
    f.F32(f.Sum() + 16, -2.25f);
    f.F32(f.Sum() + 20, 1e20f);
    f.F32(f.Sum() + 24, 99.0f); // beyond SumNum: no total

    // Channel 0 spans 0 … 100 with 2 decimals, channel 1 spans -100 … 100 with none; the divisor
    // of version 1 is 65534, so 32767 is the middle and 65534 the high end.
    const uint16_t raw[3][2] = {{0, 65534}, {65535, 32767}, {32767, 65535}};
    // Channel 0 gives 0 → 0.00 and 32767 → 50.00. Channel 1 gives 32767 → -100 + 200 · 32767 /
    // 65534 = 0 and 65534 → 100. 65535 lies above the divisor and is dumped as -.--.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            f.Sample(r, c, raw[r][c]);
    return f.Bytes();
}

// One tab-separated line per row: row index, start time plus 5 s per row, then each channel's
// cell.
const char* const HandMadeDump[] = {
    "0\t2021-01-19 08:30:00\t0.00\t100",
    "1\t2021-01-19 08:30:05\t-.--\t0",
    "2\t2021-01-19 08:30:10\t50.00\t-.--",
};

// "yyyy-mm-dd hh:nn:ss" as seconds since 1970 on the same naive calendar; -1 for anything else.
int64_t TextToSecs(const std::string& aText) {
    // Rejects anything other than 19 characters. The trailing %c makes sscanf return 7 when text
    // follows the seconds, so only an exact match returns 6. Hour, minute and second are not
    // range-checked; the date is.
    int y, mo, d, h, mi, sec;
    char tail;
    if (aText.size() != 19 ||
        std::sscanf(aText.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail) != 6)
        return -1;
    // An impossible date such as 2021-02-30 fails ok() and returns -1. For example, "1970-01-02
    // 00:00:01" gives 1 · 86400 + 1 = 86401.
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month(mo), std::chrono::day(d)};
    if (!ymd.ok())
        return -1;
    return std::chrono::sys_days{ymd}.time_since_epoch().count() * 86400 + h * 3600 + mi * 60 + sec;
}

// The messages are checked in English, the language of the "C" locale the runs get. The stored
// language of the station (Chinese here) does not reach kro-cli.
class CliTest : public ::testing::Test {
protected:
    // Runs before each test in the fresh FHome, so every run sees a station configuration whose
    // stored language is Chinese.
    void SetUp() override { WriteBytes(FHome.File("kro.ini"), "[ExeSet]\nLang=zh_CN\n"); }

    TCliResult Run(const std::vector<std::string>& aArgs, const std::string& aLang = "C.UTF-8") {
        return RunCli(FHome.Path(), aArgs, aLang);
    }
    // A nonzero exit code or any standard error text is recorded as a failure but parsing still
    // goes on. ParseJson throws std::runtime_error on malformed output, which fails the test.
    TJsonValue InfoJson(const std::string& aFile) {
        const TCliResult r = Run({"info", "--json", aFile});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        return ParseJson(r.Out);
    }

    // A new temporary folder per test, passed to every run as both working folder and KRO_HOME.
    TTempFolder FHome{"cli-home"};
};

// ---- generated files ----

TEST_F(CliTest, GenScaledFileReadsBackThroughInfoAndDump) {
    const std::string file = FHome.File("gen.NHD");
    const TCliResult gen =
        Run({"gen", file, "--rows", "100", "--channels", "3", "--interval", "2", "--version", "1"});
    ASSERT_EQ(gen.ExitCode, 0) << gen.Err;
    // 768 + 480 + 600 = 1848 bytes for 3 channels and 100 rows.
    EXPECT_EQ(fs::file_size(file), 768u + 160 * 3 + 2 * 3 * 100);

    const TJsonValue info = InfoJson(file);
    EXPECT_FALSE(info["empty"].BoolValue);
    const TJsonValue& unit = info["unit"];
    EXPECT_EQ(unit["productName"].Text, "测试设备");
    EXPECT_EQ(unit["unitName"].Text, "Vantel-S10");
    EXPECT_EQ(unit["unitType"].Text, "7");
    EXPECT_EQ(unit["chanNum"].Text, "3");
    EXPECT_EQ(unit["recInterval"].Text, "2");
    EXPECT_EQ(unit["version"].Text, "1");
    EXPECT_EQ(info["record"]["recCount"].Text, "100");
    ASSERT_EQ(info["channels"].Size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TJsonValue& ch = info["channels"][i];
        EXPECT_EQ(ch.Keys(), (std::vector<std::string>{"name", "unit", "sType", "point", "low", "high",
                                                       "almLL", "almL", "almH", "almHH", "almDBandLL",
                                                       "almDBandL", "almDBandH", "almDBandHH", "sumFun",
                                                       "display", "axis", "lineX", "lineColor"}));
        EXPECT_EQ(ch["name"].Text, "通道" + std::to_string(i + 1));
        EXPECT_EQ(ch["unit"].Text, "mV");
        EXPECT_EQ(ch["low"].Text, std::to_string(100 * i) + ".0");
        EXPECT_EQ(ch["high"].Text, std::to_string(100 * i + 80) + ".0");
        EXPECT_EQ(ch["almL"].Text, std::to_string(100 * i + 3) + ".0");
        EXPECT_EQ(ch["almH"].Text, std::to_string(100 * i + 77) + ".0");
        EXPECT_EQ(ch["almDBandHH"].Text, "1.0");
        EXPECT_LT(ch["lineColor"].Number(), 0x00FFFFFF);
    }
    const TJsonValue& sum = info["sum"];
    ASSERT_EQ(sum["accums"].Size(), 3u); // one accumulator per channel
    EXPECT_EQ(sum["accums"][2]["flow"].Text, "30000");
    EXPECT_EQ(sum["accums"][2]["therm"].Text, "45000");

    // The rows: numbered, every 2 s from the start time, one cell per channel with one decimal,
    // on the sine of the generator (channel j swings 35 around 100 j + 40).
    const TCliResult dump = Run({"dump", file});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
    const auto lines = dump.OutLines();
    ASSERT_EQ(lines.size(), 100u);
    const int64_t start = TextToSecs(info["record"]["startTime"].Text);
    // 100 rows at 2 s span 99 intervals, so 198 s.
    EXPECT_EQ(TextToSecs(info["record"]["endTime"].Text) - start, 99 * 2);
    for (size_t r = 0; r < lines.size(); ++r) {
        const auto fields = SplitFields(lines[r]);
        ASSERT_EQ(fields.size(), 5u) << lines[r];
        EXPECT_EQ(fields[0], std::to_string(r));
        EXPECT_EQ(TextToSecs(fields[1]), start + 2 * static_cast<int64_t>(r));
        for (int j = 0; j < 3; ++j) {
            const std::string& cell = fields[2 + j];
            // Requires exactly one digit after the point. A cell without a '.' makes find return
            // npos and the difference wraps, so that fails too.
            ASSERT_EQ(cell.size() - cell.find('.'), 2u) << cell;
            // The tolerance is the 0.05 of rounding to one decimal plus a little slack.
            EXPECT_NEAR(std::stod(cell), std::sin(r * 0.01) * 35 + 100 * j + 40, 0.051) << lines[r];
        }
    }
    const TCliResult part = Run({"dump", file, "--from", "10", "--to", "20", "--step", "4"});
    ASSERT_EQ(part.ExitCode, 0) << part.Err;
    // From row 10 in steps of 4 the rows are 10, 14 and 18. The next row, 22, is past --to 20.
    EXPECT_EQ(part.OutLines(), (std::vector<std::string>{lines[10], lines[14], lines[18]}));
}

TEST_F(CliTest, GenWithoutOptionsWritesTheDayFileAndNoLog) {
    const std::string file = FHome.File("day.NHD");
    const TCliResult gen = Run({"gen", file});
    ASSERT_EQ(gen.ExitCode, 0) << gen.Err;
    // By default: 4 channels, 1 s interval, version 0 and 86401 rows. That is one day, with the
    // end time exactly 86400 s after the start.
    EXPECT_EQ(fs::file_size(file), 768u + 160 * 4 + 2 * 4 * 86401);
    const TJsonValue info = InfoJson(file);
    EXPECT_EQ(info["unit"]["chanNum"].Text, "4");
    EXPECT_EQ(info["unit"]["recInterval"].Text, "1");
    EXPECT_EQ(info["unit"]["version"].Text, "0");
    EXPECT_EQ(info["record"]["recCount"].Text, "86401");
    EXPECT_EQ(TextToSecs(info["record"]["endTime"].Text) - TextToSecs(info["record"]["startTime"].Text),
              86400);

    const TCliResult dump = Run({"dump", file});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
    const auto lines = dump.OutLines();
    ASSERT_EQ(lines.size(), 86401u);
    EXPECT_EQ(SplitFields(lines[86400])[0], "86400");

    // kro-cli's messages go to stderr: the station's log folder gets no line of it.
    for (const auto& entry : fs::recursive_directory_iterator(FHome.Path()))
        EXPECT_NE(entry.path().extension(), ".log") << entry.path();
    EXPECT_FALSE(fs::exists(FHome.Path() / "Data"));
}

// ---- a file written byte by byte ----

TEST_F(CliTest, HandMadeFileGivesExactlyItsFields) {
    const std::string file = FHome.File("hand.NHD");
    WriteBytes(file, HandMadeFile());
    const TJsonValue info = InfoJson(file);

    // The pointers refer into info, which outlives the check loop below.
    const std::map<std::string, const TJsonValue*> parts = {{"unit", &info["unit"]},
                                                            {"record", &info["record"]},
                                                            {"ch0", &info["channels"][0]},
                                                            {"ch1", &info["channels"][1]},
                                                            {"sum", &info["sum"]}};
    const struct {
        const char* Part;
        const char* Key;
        // The end time is an all-zero mark, so JSON gives null for it. "range" shows both raw
        // marks with two-digit years.
        const char* Text; // nullptr: JSON null
    } expected[] = {
        {"unit", "productName", "测试设备"},
        {"unit", "unitName", "Blr \"A\"\\\x01x"},
        {"unit", "unitType", "6699"},
        {"unit", "chanNum", "2"},
        {"unit", "recInterval", "5"},
        {"unit", "fileType", "0102030405060708"},
        {"unit", "version", "1"},
        {"record", "startTime", "2021-01-19 08:30:00"},
        {"record", "endTime", nullptr},
        {"record", "recCount", "3"},
        {"record", "range", "21-01-19 08:30:00 ==> 00-00-00 00:00:00"},
        {"ch0", "name", "通道1"},
        {"ch0", "unit", "℃"},
        {"ch0", "sType", "258"},
        {"ch0", "point", "2"},
        {"ch0", "low", "0.0"},
        {"ch0", "high", "100.0"},
        {"ch0", "almLL", "-0.05"},
        {"ch0", "almL", "123.4"},
        {"ch0", "almH", "12.345"},
        {"ch0", "almHH", "2147483647"},
        {"ch0", "almDBandLL", "7"},
        {"ch0", "almDBandL", "0.000"},
        {"ch0", "almDBandH", "0.0001"},
        {"ch0", "almDBandHH", "-21474836.48"},
        {"ch0", "sumFun", "9"},
        {"ch0", "display", "0"},
        {"ch0", "axis", "3"},
        {"ch0", "lineX", "4"},
        {"ch0", "lineColor", "12615744"},
        {"ch1", "name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
        {"ch1", "unit", "kPa"},
        {"ch1", "low", "-100.0"},
        {"ch1", "high", "100.0"},
        {"ch1", "display", "1"},
        {"ch1", "lineColor", "255"},
        {"sum", "sumTime", "2021-01-19 09:00:00"},
        {"sum", "sumNum", "2"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.Part) + "." + e.Key);
        // parts.at throws for a part name missing from the map, which fails the test instead of
        // reading nothing.
        const TJsonValue& v = (*parts.at(e.Part))[e.Key];
        if (e.Text)
            EXPECT_EQ(v.Text, e.Text);
        else
            EXPECT_TRUE(v.IsNull());
    }
    const TJsonValue& accums = info["sum"]["accums"];
    // The fifth float at Sum() + 24 belongs to a third entry and is not reported, since the entry
    // count is 2.
    ASSERT_EQ(accums.Size(), 2u); // SumNum entries only
    EXPECT_EQ(accums[0]["flow"].Text, "1.5");
    // 0.1f is shown as "0.1", not as its longer double value, so totals are printed at float
    // precision.
    EXPECT_EQ(accums[0]["therm"].Text, "0.1");
    EXPECT_EQ(accums[1]["flow"].Text, "-2.25");
    EXPECT_EQ(accums[1]["therm"].Text, "1e+20");

    const TCliResult dump = Run({"dump", file});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
    EXPECT_EQ(dump.OutLines(), std::vector<std::string>(std::begin(HandMadeDump), std::end(HandMadeDump)));

    // The text form shows the same, with a placeholder for the invalid end time.
    const TCliResult text = Run({"info", file});
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    // Each line is searched together with its newline, so a line with extra trailing text does not
    // match.
    for (const char* line :
         {"  Product name: 测试设备", "  Unit type:    0x1a2b", "  Start time:   2021-01-19 08:30:00",
          "  End time:     (invalid time) 00-00-00 00:00:00", "  Tag name:     通道1",
          "  Alarm L:      123.4", "  Dead band HH: -21474836.48", "  Line colour:  0x00c08040",
          "  Tag name:     ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "  Entries:      2"})
        EXPECT_NE(text.Out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text.Out;
}

// An all-zero start time leaves the rows readable; their times are shown as invalid.
TEST_F(CliTest, DumpWithoutValidStartTimeStillShowsTheRows) {
    std::string bytes = HandMadeFile();
    // Zeroes the six-byte start mark at offset 128. The rows stay readable, but their times cannot
    // be computed.
    std::fill_n(bytes.begin() + 128, 6, '\0');
    const std::string file = FHome.File("notime.NHD");
    WriteBytes(file, bytes);
    const TCliResult dump = Run({"dump", file, "--from", "2"});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
    // --from 2 leaves only the last row.
    EXPECT_EQ(dump.Out, "2\t(invalid time)\t50.00\t-.--\n");
    EXPECT_TRUE(InfoJson(file)["record"]["startTime"].IsNull());
}

// ---- empty and damaged files ----

TEST_F(CliTest, EmptyFileIsReportedByInfoAndRefusedByDump) {
    const std::string file = FHome.File("empty.NHD");
    // 256 zero bytes: a header with no channels. info reports the file as empty and exits 0; dump
    // refuses it with exit code 1.
    WriteBytes(file, std::string(256, '\0'));

    const TCliResult text = Run({"info", file});
    EXPECT_EQ(text.ExitCode, 0);
    EXPECT_NE(text.Out.find("\nEmpty data file!\n"), std::string::npos) << text.Out;
    const TJsonValue json = InfoJson(file);
    EXPECT_TRUE(json["empty"].BoolValue);
    EXPECT_TRUE(json["unit"].IsNull());
    EXPECT_EQ(json["channels"].Size(), 0u);

    const TCliResult dump = Run({"dump", file});
    EXPECT_EQ(dump.ExitCode, 1);
    EXPECT_EQ(dump.Err, "kro-cli: " + file + ": Empty data file!\n");
    EXPECT_EQ(dump.Out, "");
}

TEST_F(CliTest, UnreadableFilesExitWithOneLineNamingTheFile) {
    const std::string good = HandMadeFile();
    std::string garbage(4096, '\0');
    // A fixed seed gives the same 4096 bytes on every run.
    uint32_t seed = 12345;
    for (char& c : garbage) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    std::string manyChannels = good.substr(0, 1000);
    // Offset 34 holds the channel count. Nine channel records need 256 + 160 · 9 = 1696 bytes,
    // more than the 1000 kept.
    manyChannels[34] = 9; // nine channel records do not fit in 1000 bytes
    const struct {
        const char* Name;
        const char* Bytes; // nullptr: not created
        size_t Size;
        const char* Reason; // expected reason, or nullptr for any
    } cases[] = {
        {"missing.NHD", nullptr, 0, "No such file or directory"},
        {"channels-cut.NHD", manyChannels.data(), manyChannels.size(), nullptr},
        {"garbage.NHD", garbage.data(), garbage.size(), nullptr},
        {"folder", "", 0, "Is a directory"},
    };
    for (const auto& c : cases) {
        const std::string file = FHome.File(c.Name);
        // The folder case has non-null but empty Bytes, so it is created as a directory and
        // skipped by the size check below.
        if (std::string(c.Name) == "folder")
            fs::create_directory(file);
        else if (c.Bytes)
            WriteBytes(file, std::string(c.Bytes, c.Size));
        for (const char* cmd : {"info", "dump"}) {
            SCOPED_TRACE(std::string(cmd) + " " + c.Name);
            const TCliResult r = Run({cmd, file});
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_EQ(r.Out, "");
            const auto err = r.ErrLines();
            ASSERT_EQ(err.size(), 1u) << r.Err;
            const std::string prefix = "kro-cli: " + file + ": ";
            // Only the prefix is fixed for the damaged files; any reason after it is accepted when
            // Reason is nullptr.
            EXPECT_EQ(err[0].substr(0, prefix.size()), prefix);
            if (c.Reason) {
                EXPECT_EQ(err[0].substr(prefix.size()), c.Reason);
            }
        }
        // Files that were absent must still be absent after both commands; written files keep
        // their size.
        if (!c.Bytes) {
            EXPECT_FALSE(fs::exists(file)) << "a missing file must not be created";
        } else if (std::string(c.Name) != "folder") {
            EXPECT_EQ(fs::file_size(file), c.Size) << "a damaged file is left alone";
        }
    }
}

// A recording cut off short keeps its whole rows: they are shown, and one warning line says how
// many rows the header promised.
TEST_F(CliTest, TruncatedFilesShowTheRowsPresentWithAWarning) {
    const std::string good = HandMadeFile();
    const struct {
        const char* Name;
        size_t Size;
        size_t Rows;
    } cases[] = {
        {"truncated.NHD", good.size() - 1, 2},
        {"headers-only.NHD", 768 + 2 * 160, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = FHome.File(c.Name);
        WriteBytes(file, good.substr(0, c.Size));
        const std::string warning = "kro-cli: " + file +
                                    ": warning: truncated history file: " + std::to_string(c.Rows) +
                                    " of 3 rows present";
        const TCliResult dump = Run({"dump", file});
        EXPECT_EQ(dump.ExitCode, 0);
        EXPECT_EQ(dump.ErrLines(), std::vector<std::string>{warning});
        // Counts the newlines, one per dumped row.
        EXPECT_EQ(static_cast<size_t>(std::count(dump.Out.begin(), dump.Out.end(), '\n')), c.Rows);
        const TCliResult info = Run({"info", "--json", file});
        EXPECT_EQ(info.ExitCode, 0);
        EXPECT_EQ(info.ErrLines(), std::vector<std::string>{warning});
        EXPECT_EQ(fs::file_size(file), c.Size) << "the file is left alone";
    }
}

// In Chinese the system's reason is readable text, not question marks.
TEST_F(CliTest, SystemReasonsStayReadableInChinese) {
    // Without kro.ini there is no stored station language, so the run gets only the LANG passed
    // here.
    fs::remove(FHome.File("kro.ini"));
    const TCliResult r = Run({"info", FHome.File("missing.NHD")}, "zh_CN.UTF-8");
    EXPECT_EQ(r.ExitCode, 1);
    const std::string prefix = "kro-cli: " + FHome.File("missing.NHD") + ": ";
    ASSERT_EQ(r.Err.substr(0, prefix.size()), prefix);
    const std::string reason = r.Err.substr(prefix.size());
    // The reason must be more than two bytes long and contain no '?'.
    EXPECT_GT(reason.size(), 2u);
    EXPECT_EQ(reason.find('?'), std::string::npos) << reason;
}

// ---- the command line ----

TEST_F(CliTest, BadCommandLinesPrintTheUsageAndExit2) {
    const std::string file = FHome.File("hand.NHD");
    WriteBytes(file, HandMadeFile());
    // Each case must exit with code 2, print nothing on standard output and print the usage on
    // standard error.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", file},
        {"info"},
        {"info", file, file},
        {"info", "--bogus", file},
        {"info", "--json=1", file},
        {"dump", file, "--step", "0"},
        {"dump", file, "--step"},
        {"dump", file, "--from", "5", "--to", "2"},
        {"dump", file, "--from", "-1"},
        {"dump", file, "--to", "1x"},
        {"gen", FHome.File("new.NHD"), "--version", "2"},
        {"gen", FHome.File("new.NHD"), "--channels", "0"},
        {"gen", FHome.File("new.NHD"), "--rows", "99999999999999999999"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const TCliResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("usage: kro-cli"), std::string::npos) << r.Err;
    }
    // None of the rejected gen lines may create the file.
    EXPECT_FALSE(fs::exists(FHome.File("new.NHD")));

    // Asking for help is not an error: exit code 0 and the usage on standard output.
    const TCliResult help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    for (const char* cmd : {"kro-cli gen FILE", "kro-cli info [--json] FILE", "kro-cli dump FILE"})
        EXPECT_NE(help.Out.find(cmd), std::string::npos) << help.Out;
    const TCliResult dumpHelp = Run({"dump", "--help"});
    EXPECT_EQ(dumpHelp.ExitCode, 0);
    EXPECT_EQ(dumpHelp.OutLines().at(0),
              "usage: kro-cli dump FILE [--from ROW] [--to ROW] [--step N] [--csv]");

    // Options may follow the file, and "--" lets a file name start with a dash.
    fs::copy_file(file, FHome.File("-x.NHD"));
    const TCliResult r = Run({"dump", "--to", "0", "--", "-x.NHD"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // --to 0 keeps only row 0.
    EXPECT_EQ(r.Out, std::string(HandMadeDump[0]) + "\n");
}

} // namespace
