/*
 * Tests the asynchronous file classes by writing through them and reading the bytes back from
 * disk. TAsyncFile is checked for its positional reads and writes and for the assertion messages
 * it raises. TAsyncTextFile is checked for lines read back through a buffer smaller than a line.
 * TAsyncLogFile is checked for its line format, the byte-order mark, its log-level filter, and for
 * writers on several threads or two objects sharing one file. Log files are decoded with
 * ReadLogLines and split into fields by cLinePattern.
 */
#include "LogLines.h"
#include "uAsyncFile.h"
#include "uUtf.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace {

// Its groups are 1 the time stamp, 2 the decimal thread id of at least five digits, 3 the
// upper-case hex id of at least four digits, 4 the ident without spaces and 5 the rest of the
// message.
const std::regex cLinePattern(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}) (\d{5,}) ([0-9A-F]{4,}) (\S+) (.*))");

} // namespace

TEST(AsyncFile, OpenFailureAndShortReadAreAssertionsWithTheSystemsMessages) {
    TTempFolder tmp;
    const std::string missing = tmp / "no/such/folder.log";
    try {
        TAsyncFile file(missing);
        FAIL() << "opened a file in a missing folder";
    } catch (const EAssertionFailed& e) {
        // The whole message is compared character for character, including the path as it was
        // passed.
        EXPECT_EQ(std::string(e.what()), "Open File" + missing + " Failed!");
    }

    TAsyncFile file(tmp / "data.bin");
    file.WriteDword(0, 0x11223344);
    uint8_t buffer[8];
    try {
        // Only the four bytes of the dword exist, so a request for eight must raise rather than
        // return less.
        file.Read(0, 8, buffer);
        FAIL() << "a short read went unnoticed";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Readed not equal to ToRead");
    }
}

TEST(AsyncFile, PositionalWritesKeepExistingContentAndTextIsUtf16) {
    TTempFolder tmp;
    const std::string name = tmp / "data.bin";
    TTempFolder::WriteAll(name, "0123456789");
    TAsyncFile file(name);
    // Opening must keep the ten bytes already in the file.
    EXPECT_EQ(file.FileSize(), 10u) << "opening emptied the file";

    // The return value is the offset just past the write: 2 + 4 = 6.
    EXPECT_EQ(file.WriteDword(2, 0x44434241), 6u);
    uint32_t value = 0;
    EXPECT_EQ(file.ReadDword(2, value), 6u);
    EXPECT_EQ(value, 0x44434241u);
    // The string is 1 + 1 + 2 UTF-16 units, which is 8 bytes, so a write at 12 ends at 20.
    EXPECT_EQ(file.Write(12, std::string("a中\xF0\x9F\x98\x80")), 12u + 8u) << "2 bytes per UTF-16 unit";
    // The dword appears lowest byte first as "ABCD", and the gap between the old end 10 and offset
    // 12 reads as two zero bytes.
    EXPECT_EQ(TTempFolder::ReadAll(name), std::string("01ABCD6789\0\0a\0\x2D\x4E\x3D\xD8\x00\xDE", 20));

    EXPECT_TRUE(file.Clear());
    EXPECT_EQ(file.FileSize(), 0u);
}

TEST(AsyncTextFile, LinesReadBackThroughASmallBuffer) {
    TTempFolder tmp;
    // A buffer of 6 bytes makes every line span several refills.
    TAsyncTextFile file(tmp / "text.txt", 6); // smaller than a line: the buffer refills many times
    // The third message contains its own CR LF, so it reads back as two lines; the empty message
    // must survive as an empty line.
    for (const char* line : {"first line", "", "测量值 12.5\r\nsecond half", "last"})
        EXPECT_TRUE(file.WriteLn(line));
    EXPECT_EQ(file.Offset(), file.FileSize());

    // The writes left the offset at the end, so reading starts only after rewinding.
    file.SetOffset(0);
    std::vector<std::string> lines;
    while (!file.Eof())
        lines.push_back(file.ReadLn());
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "", "测量值 12.5", "second half", "last"}));
}

TEST(AsyncLogFile, LineFormat) {
    struct TCase {
        unsigned Thread;
        int Id;
        std::string Expected;
    };
    const TDateTime time = TDateTime::Encode(2021, 1, 19, 8, 5, 9, 42);
    // The thread is padded to five digits but never cut, and the id is hex padded to four: 18
    // gives 0012, 39321 gives 9999 and 0x12345 keeps all five digits.
    const TCase cases[] = {
        {812, 18, "2021-01-19 08:05:09:042 00812 0012 TKroDevice message"},
        {1234567, 39321, "2021-01-19 08:05:09:042 1234567 9999 TKroDevice message"},
        {0, 0x12345, "2021-01-19 08:05:09:042 00000 12345 TKroDevice message"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TAsyncLogFile::FormatLine(time, c.Thread, c.Id, "TKroDevice", "message"), c.Expected);
}

TEST(AsyncLogFile, WritesBomAndWholeUtf16LinesByteForByte) {
    TTempFolder tmp;
    const std::string name = tmp / "kro010000.log";
    {
        TAsyncLogFile log(name);
        log.Start();
        // Start alone writes only the byte-order mark.
        EXPECT_EQ(TTempFolder::ReadAll(name), "\xFF\xFE");
        log.Log(18, "TRecMgrMain.btnOpen", "打开\r\nA", lkInfo);
    }
    // The bytes are read only after the log object has been destroyed at the end of the block.
    const std::string bytes = TTempFolder::ReadAll(name);
    // Everything after the time stamp is known: thread, id, ident, message, line end.
    char thread[16];
    // %.5u pads the id the same way FormatLine does.
    std::snprintf(thread, sizeof thread, " %.5u ", TAsyncLogFile::CurrentThreadId());
    const std::u16string tail = Utf8ToUtf16(std::string(thread) + "0012 TRecMgrMain.btnOpen 打开\r\nA\r\n");
    const std::string tailBytes = Utf16ToLeBytes(tail);
    // The byte-order mark, the 23-character time stamp at two bytes per character, then the known
    // tail.
    ASSERT_EQ(bytes.size(), 2 + 23 * 2 + tailBytes.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tailBytes.size()), tailBytes);

    const auto lines = ReadLogLines(name);
    // The CR LF inside the message is written as it is, so the message's second half becomes a
    // line without a prefix.
    ASSERT_EQ(lines.size(), 2u) << "a CR LF inside a message reads as two lines";
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, cLinePattern)) << lines[0];
    EXPECT_EQ(lines[1], "A");
}

TEST(AsyncLogFile, LevelDecidesWhichKindsAreWritten) {
    struct TCase {
        uint8_t Level;
        std::string Written; // the kinds 0..7 that reach the file
    };
    // A level lets through every kind up to and including itself: level 5 passes kinds 0 to 5.
    const TCase cases[] = {{5, "012345"}, {0, "0"}, {7, "01234567"}};
    for (const TCase& c : cases) {
        TTempFolder tmp;
        TAsyncLogFile log(tmp / "level.log");
        log.Start();
        log.SetLogLevel(c.Level);
        for (int kind = lkExcept; kind <= lkLife; ++kind)
            log.Log(1, "T", std::to_string(kind), static_cast<TLogKind>(kind));
        std::string written;
        for (const std::string& line : ReadLogLines(tmp / "level.log"))
            written += line.back();
        EXPECT_EQ(written, c.Written) << "level " << int(c.Level);
    }
}

TEST(AsyncLogFile, ThreadsLogWholeLinesInTurn) {
    TTempFolder tmp;
    const std::string name = tmp / "threads.log";
    constexpr int cLines = 500;
    unsigned ids[2] = {};
    {
        TAsyncLogFile log(name);
        log.Start();
        auto worker = [&](int aIndex) {
            ids[aIndex] = TAsyncLogFile::CurrentThreadId();
            // The two workers use texts of different lengths (40 and 47) and letters, so a line
            // mixed from both could not pass the text check below.
            const std::string text(40 + aIndex * 7, static_cast<char>('a' + aIndex));
            for (int i = 0; i < cLines; ++i)
                log.Log(i, "TWorker" + std::to_string(aIndex), text, lkInfo);
        };
        std::thread first(worker, 0), second(worker, 1);
        first.join();
        second.join();
    }
    ASSERT_NE(ids[0], ids[1]);
    int counts[2] = {};
    int next[2] = {};
    for (const std::string& line : ReadLogLines(name)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, cLinePattern)) << line;
        const int index = m[4] == "TWorker0" ? 0 : 1;
        EXPECT_EQ(std::stoul(m[2]), ids[index]);
        // The id of each line is the loop counter, so each thread's ids must count up by one in
        // file order.
        EXPECT_EQ(std::stoi(m[3], nullptr, 16), next[index]++) << "lines of one thread out of order";
        EXPECT_EQ(m[5], std::string(40 + index * 7, static_cast<char>('a' + index)));
        ++counts[index];
    }
    EXPECT_EQ(counts[0], cLines);
    EXPECT_EQ(counts[1], cLines);
}

// Two starts within the same minute share one log file: neither may overwrite the other's lines.
TEST(AsyncLogFile, SecondWriterOfTheSameFileNeverOverwritesLines) {
    TTempFolder tmp;
    const std::string name = tmp / "kro312359.log";
    // The first object writes its byte-order mark and a line before the second opens the same
    // file.
    TAsyncLogFile first(name);
    first.Start();
    first.Log(1, "First", "before", lkInfo);

    TAsyncLogFile second(name);
    // The pattern must match each line from its first character, so a second byte-order mark in
    // the middle of the file would make the match fail.
    second.Start();
    for (int i = 0; i < 3; ++i) {
        second.Log(2, "Second", std::to_string(i), lkInfo);
        first.Log(1, "First", std::to_string(i), lkInfo);
    }
    std::vector<std::string> texts;
    for (const std::string& line : ReadLogLines(name)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, cLinePattern)) << line;
        texts.push_back(m[4].str() + " " + m[5].str());
    }
    // The lines alternate in call order: each Log lands after everything either object has written
    // so far.
    EXPECT_EQ(texts, (std::vector<std::string>{"First before", "Second 0", "First 0", "Second 1", "First 1",
                                               "Second 2", "First 2"}));
}
