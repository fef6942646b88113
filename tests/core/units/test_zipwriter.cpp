// The zip writer: archives read back by other zip readers (Python's zipfile, which checks every
// CRC, and unzip -t where installed), with the ZIP64 records written at lowered limits so a test
// sees them without gigabytes on disk, and failures reported with the system's message.
#include "TempFolder.h"
#include "uZipWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

bool Have(const std::string& aTool) {
    return std::system(("command -v " + aTool + " >/dev/null 2>&1").c_str()) == 0;
}

// Each entry of the archive as "name crc size version-needed" and its bytes, read by Python's zipfile; an
// empty map without Python (or when it refuses the archive: the test compares the whole map).
struct TReadBack {
    std::string Listing;
    std::map<std::string, std::string> Data;
};

TReadBack ReadWithPython(const TTempFolder& aTmp, const std::string& aArchive) {
    TReadBack out;
    const std::string script = aTmp / "read.py";
    TTempFolder::WriteAll(script,
                          "import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "assert z.testzip() is None\n"
                          "for n, i in enumerate(z.infolist()):\n"
                          "    print('%s %08x %d %d' % (i.filename, i.CRC, i.file_size, i.extract_version))\n"
                          "    open(sys.argv[2] + '/' + str(n), 'wb').write(z.read(i))\n");
    const std::string dir = aTmp / "py";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    const std::string cmd =
        "python3 '" + script + "' '" + aArchive + "' '" + dir + "' > '" + (aTmp / "list.txt") + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    out.Listing = TTempFolder::ReadAll(aTmp / "list.txt");
    if (rc != 0)
        return out;
    std::istringstream lines(out.Listing);
    int n = 0;
    for (std::string name, crc, size, version; lines >> name >> crc >> size >> version;)
        out.Data[name] = TTempFolder::ReadAll(dir + "/" + std::to_string(n++));
    return out;
}

// Entries of every kind: stored and deflated, empty, repetitive and large, a UTF-8 name.
std::map<std::string, std::string> WriteSample(TZipWriter& aZip, const std::string& aFile) {
    std::map<std::string, std::string> entries;
    std::string rows;
    for (int i = 0; i < 20000; ++i)
        rows += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i * 0.1) + "</v></c></row>";
    EXPECT_TRUE(aZip.Create(aFile));
    aZip.AddEntry("check.txt", "123456789", false);
    aZip.AddEntry("empty.xml", "");
    // A large entry in many pieces, as a worksheet is written.
    aZip.BeginEntry("xl/sheet.xml");
    for (size_t at = 0; at < rows.size(); at += 1000)
        aZip.Write(std::string_view(rows).substr(at, 1000));
    aZip.EndEntry();
    aZip.AddEntry("stored.bin", rows.substr(0, 5000), false);
    aZip.AddEntry("数据/值.txt", "通道1");
    entries = {{"check.txt", "123456789"},
               {"empty.xml", ""},
               {"xl/sheet.xml", rows},
               {"stored.bin", rows.substr(0, 5000)},
               {"数据/值.txt", "通道1"}};
    EXPECT_TRUE(aZip.Close()) << aZip.Reason();
    return entries;
}

} // namespace

TEST(ZipWriter, OtherReadersFindEveryEntryWithItsCrcClassicAndZip64) {
    if (!Have("python3"))
        GTEST_SKIP() << "no python3 to read the archive back";
    TTempFolder tmp;
    struct TCase {
        const char* What;
        TZipLimits Limits;
        bool Zip64;
    };
    // Lowered limits: sizes and offsets from 1000 bytes on and from 3 entries on need ZIP64
    // records, as 4 GiB and 65535 entries do in a real archive.
    const TCase cases[] = {{"classic", {}, false}, {"zip64", {1000, 3}, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = tmp / (std::string(c.What) + ".zip");
        TZipWriter zip(c.Limits);
        const auto entries = WriteSample(zip, file);
        const TReadBack back = ReadWithPython(tmp, file);
        ASSERT_EQ(back.Data.size(), entries.size()) << back.Listing;
        for (const auto& [name, data] : entries)
            EXPECT_TRUE(back.Data.count(name) && back.Data.at(name) == data) << name << "\n" << back.Listing;
        // The CRC-32 of "123456789" is the check value of the polynomial.
        EXPECT_NE(back.Listing.find("check.txt cbf43926 9 20\n"), std::string::npos) << back.Listing;
        // The large entry needs its 64-bit sizes (version 4.5) only past the limit.
        EXPECT_NE(back.Listing.find(c.Zip64 ? "xl/sheet.xml 5cfe6900 897790 45\n"
                                            : "xl/sheet.xml 5cfe6900 897790 20\n"),
                  std::string::npos)
            << back.Listing;
        const std::string bytes = TTempFolder::ReadAll(file);
        EXPECT_EQ(bytes.find(std::string("PK\x06\x06", 4)) != std::string::npos, c.Zip64);
        EXPECT_EQ(bytes.find(std::string("PK\x06\x07", 4)) != std::string::npos, c.Zip64);
        EXPECT_LT(bytes.size(), entries.at("xl/sheet.xml").size() / 4); // deflated
        if (Have("unzip")) {
            EXPECT_EQ(std::system(("unzip -tq '" + file + "' >/dev/null 2>&1").c_str()), 0);
        }
    }
}

TEST(ZipWriter, FailuresAreReportedWithTheSystemsMessage) {
    TTempFolder tmp;
    TZipWriter missing;
    EXPECT_FALSE(missing.Create(tmp / "no-such-folder/a.zip"));
    EXPECT_EQ(missing.Reason(), std::strerror(ENOENT));
    EXPECT_FALSE(missing.Close());

    // A full disk: the writes fail, the archive is never reported as written.
    TZipWriter full;
    if (!full.Create("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    full.AddEntry("a.txt", std::string(1 << 20, 'a'), false);
    EXPECT_FALSE(full.Close());
    EXPECT_EQ(full.Reason(), std::strerror(ENOSPC));
}
