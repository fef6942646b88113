#include "TempFolder.h"
#include "uIniFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(IniFile, MissingFileReadsDefaultsAndReadsCreateNothing) {
    TTempFolder tmp;
    const TIniFile ini(tmp / "kro.ini");
    EXPECT_EQ(ini.ReadString("ExeSet", "Lang", "zh_CN"), "zh_CN");
    EXPECT_EQ(ini.ReadInteger("ExeSet", "LogLevel", 5), 5);
    EXPECT_TRUE(ini.ReadBool("ExeSet", "Mode", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("ViewSet", "Zoom", 1.25), 1.25);
    EXPECT_FALSE(ini.SectionExists("ExeSet"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(std::filesystem::exists(tmp / "kro.ini"));
}

TEST(IniFile, RoundTripInThePlainLayout) {
    TTempFolder tmp;
    TIniFile ini(tmp / "kro.ini");
    ini.WriteString("ExeSet", "Lang", "en");
    ini.WriteBool("ExeSet", "Mode", true);
    ini.WriteInteger("ComSet", "BaudRate", 9600);
    ini.WriteFloat("ViewSet", "Zoom", 0.1);
    ini.WriteString("ExeSet", "DataPath", "/srv/数据/");
    ini.WriteBool("ExeSet", "Mode", false); // replaces the line in place

    EXPECT_EQ(TTempFolder::ReadAll(tmp / "kro.ini"), "[ExeSet]\n"
                                                     "Lang=en\n"
                                                     "Mode=0\n"
                                                     "DataPath=/srv/数据/\n"
                                                     "\n"
                                                     "[ComSet]\n"
                                                     "BaudRate=9600\n"
                                                     "\n"
                                                     "[ViewSet]\n"
                                                     "Zoom=0.1\n");
    // A second object on the same file sees every write at once: nothing is cached.
    const TIniFile other(tmp / "kro.ini");
    EXPECT_EQ(other.ReadString("exeset", "LANG", ""), "en") << "names compare without case";
    EXPECT_FALSE(other.ReadBool("ExeSet", "Mode", true));
    EXPECT_EQ(other.ReadInteger("ComSet", "BaudRate", 0), 9600);
    EXPECT_EQ(other.ReadFloat("ViewSet", "Zoom", 0), 0.1);
    EXPECT_EQ(other.ReadString("ExeSet", "DataPath", ""), "/srv/数据/");
    EXPECT_EQ(other.ReadSections(), (std::vector<std::string>{"ExeSet", "ComSet", "ViewSet"}));
    EXPECT_EQ(other.ReadSection("EXESET"), (std::vector<std::string>{"Lang", "Mode", "DataPath"}));

    ini.DeleteKey("ExeSet", "mode");
    ini.EraseSection("comset");
    EXPECT_FALSE(other.ValueExists("ExeSet", "Mode"));
    EXPECT_TRUE(other.ValueExists("ExeSet", "Lang"));
    EXPECT_EQ(other.ReadSections(), (std::vector<std::string>{"ExeSet", "ViewSet"}));
}

TEST(IniFile, ValuesWrittenByHandAreReadLikeWindowsDoes) {
    TTempFolder tmp;
    TTempFolder::WriteAll(tmp / "kro.ini", "\xEF\xBB\xBF; settings\r\n"
                                           "[ExeSet]\r\n"
                                           "  LogLevel = 7 \r\n"
                                           "Hex1=$1F\r\n"
                                           "Hex2=0x10\r\n"
                                           "Neg=-3\r\n"
                                           "Junk=12abc\r\n"
                                           "Big=99999999999\r\n"
                                           "B1=1\r\nB2=TRUE\r\nB3=false\r\nB4=yes\r\n"
                                           "F1=2.5e3\r\nF2=1,5\r\n"
                                           "Text=a=b\r\n");
    TIniFile ini(tmp / "kro.ini");
    struct TIntCase {
        const char* Key;
        int Expected;
    };
    for (const TIntCase& c : {TIntCase{"LogLevel", 7},
                              {"Hex1", 31},
                              {"Hex2", 16},
                              {"Neg", -3},
                              {"Junk", -1},
                              {"Big", -1},
                              {"Text", -1},
                              {"Missing", -1}})
        EXPECT_EQ(ini.ReadInteger("ExeSet", c.Key, -1), c.Expected) << c.Key;
    struct TBoolCase {
        const char* Key;
        bool Default, Expected;
    };
    for (const TBoolCase& c : {TBoolCase{"B1", false, true},
                               {"B2", false, true},
                               {"B3", true, false},
                               {"B4", true, true},
                               {"B4", false, false}})
        EXPECT_EQ(ini.ReadBool("ExeSet", c.Key, c.Default), c.Expected) << c.Key;
    EXPECT_EQ(ini.ReadFloat("ExeSet", "F1", 0), 2500.0);
    EXPECT_EQ(ini.ReadFloat("ExeSet", "F2", -1), -1.0) << "the point is the only decimal separator";
    EXPECT_EQ(ini.ReadString("ExeSet", "Text", ""), "a=b");

    ini.WriteInteger("ExeSet", "Neg", 4);
    const std::string text = TTempFolder::ReadAll(tmp / "kro.ini");
    EXPECT_NE(text.find("; settings\n"), std::string::npos) << "comments survive a write";
    EXPECT_NE(text.find("\nNeg=4\n"), std::string::npos);
}

// A reader in another process must never see the file half written: every write replaces the
// whole file at once, and no temporary file stays behind.
TEST(IniFile, ReadersNeverSeeAHalfWrittenFile) {
    TTempFolder tmp;
    TIniFile writer(tmp / "kro.ini");
    writer.WriteString("ExeSet", "Lang", "zh_CN");
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::thread reader([&] {
        const TIniFile ini(tmp / "kro.ini");
        while (!done)
            if (ini.ReadString("ExeSet", "Lang", "") != "zh_CN")
                ++misses;
    });
    for (int i = 0; i < 200; ++i)
        writer.WriteString("ViewSet", "Counter", std::string(200 + i, 'x'));
    done = true;
    reader.join();
    EXPECT_EQ(misses, 0);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.Dir()))
        ++files;
    EXPECT_EQ(files, 1);
}

namespace {

// What identifies a file's bytes on the disk: a replacement by rename shows in the inode, a
// rewrite in place in the modification time.
struct TFileMark {
    ino_t Inode;
    timespec Modified;
    std::string Bytes;
    static TFileMark Of(const std::string& aFileName) {
        struct stat st {};
        ::stat(aFileName.c_str(), &st);
        return {st.st_ino, st.st_mtim, TTempFolder::ReadAll(aFileName)};
    }
    bool operator==(const TFileMark& a) const {
        return Inode == a.Inode && Modified.tv_sec == a.Modified.tv_sec &&
               Modified.tv_nsec == a.Modified.tv_nsec && Bytes == a.Bytes;
    }
};

// A settings file of aText that counts the writes it refused.
struct TCountedIni {
    TTempFolder Tmp;
    TIniFile Ini;
    int Refusals = 0;
    explicit TCountedIni(const std::string& aText) : Ini(Tmp / "kro.ini") {
        TTempFolder::WriteAll(Ini.FileName(), aText);
        Ini.SetRefusedHook([this](const TIniFile&, const std::string&, const std::string&) { ++Refusals; });
    }
};

} // namespace

// A file without any write permission is read-only on purpose, to the superuser as well (whom
// permissions do not stop): no write replaces it, and each refused write is told with its key.
TEST(IniFile, AReadOnlyFileRefusesEveryWriteAndStaysAsItIs) {
    TTempFolder tmp;
    const std::string name = tmp / "kro.ini";
    TTempFolder::WriteAll(name, "[ExeSet]\nLang=zh_CN\nMode=1\n");
    ::chmod(name.c_str(), 0444);
    TIniFile ini(name);
    std::vector<std::string> refused;
    ini.SetRefusedHook([&](const TIniFile& aIni, const std::string& aSection, const std::string& aKey) {
        EXPECT_EQ(aIni.FileName(), name);
        refused.push_back(aSection + "/" + aKey);
    });
    ASSERT_TRUE(ini.ReadOnly());
    const TFileMark before = TFileMark::Of(name);

    ini.WriteString("ExeSet", "Lang", "en");   // a key that is there
    ini.WriteInteger("ComSet", "Baudrate", 4); // a new section
    ini.DeleteKey("ExeSet", "Mode");
    ini.EraseSection("ExeSet");

    EXPECT_EQ(refused,
              (std::vector<std::string>{"ExeSet/Lang", "ComSet/Baudrate", "ExeSet/Mode", "ExeSet/"}));
    EXPECT_TRUE(TFileMark::Of(name) == before);
    EXPECT_EQ(ini.ReadString("ExeSet", "Lang", ""), "zh_CN");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.Dir()))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file stays behind";

    // Writable again, it takes writes again.
    ::chmod(name.c_str(), 0644);
    EXPECT_FALSE(ini.ReadOnly());
    ini.WriteString("ExeSet", "Lang", "en");
    EXPECT_EQ(ini.ReadString("ExeSet", "Lang", ""), "en");
    EXPECT_EQ(refused.size(), 4u);
}

TEST(IniFile, ReadableTellsWhyAFileThatIsThereCannotBeRead) {
    TTempFolder tmp;
    std::filesystem::create_directory(tmp / "folder.ini");
    TTempFolder::WriteAll(tmp / "plain.ini", "[ExeSet]\nLang=en\n");
    std::filesystem::create_symlink(tmp / "gone.ini", tmp / "dangling.ini");
    struct TCase {
        std::string Name;
        bool Readable;
        std::string Reason;
    };
    const TCase cases[] = {
        {"missing.ini", true, ""}, // reads as empty, the first write makes it
        {"plain.ini", true, ""},
        {"folder.ini", false, std::generic_category().message(EISDIR)},
        {"dangling.ini", false, std::generic_category().message(ENOENT)},
    };
    for (const TCase& c : cases) {
        std::string reason;
        EXPECT_EQ(TIniFile(tmp / c.Name).Readable(&reason), c.Readable) << c.Name;
        EXPECT_EQ(reason, c.Reason) << c.Name;
    }
    // Without permission to read (the superuser has it whatever the bits say).
    if (::geteuid() != 0) {
        ::chmod((tmp / "plain.ini").c_str(), 0200);
        EXPECT_FALSE(TIniFile(tmp / "plain.ini").Readable());
    }
}

// A detached file is left alone for good: reads give the defaults even where the file holds a
// value, writes go nowhere and are not counted as refusals.
TEST(IniFile, ADetachedFileIsNeitherReadNorWritten) {
    TCountedIni counted("[ExeSet]\nLang=en\n");
    TIniFile& ini = counted.Ini;
    const std::string& name = ini.FileName();
    const int& refusals = counted.Refusals;
    ini.SetDetached(true);
    const TFileMark before = TFileMark::Of(name);
    EXPECT_EQ(ini.ReadString("ExeSet", "Lang", "zh_CN"), "zh_CN");
    EXPECT_FALSE(ini.ValueExists("ExeSet", "Lang"));
    EXPECT_TRUE(ini.ReadSections().empty());
    ini.WriteString("ExeSet", "Lang", "fr");
    ini.EraseSection("ExeSet");
    EXPECT_TRUE(TFileMark::Of(name) == before);
    EXPECT_EQ(refusals, 0);
}

// Writing the value that is there already is no change: the file is not rewritten, and a
// read-only one does not refuse it (settings saved whole at exit would otherwise be refused).
TEST(IniFile, WritingTheStoredValueLeavesTheFileAlone) {
    TCountedIni counted("[ExeSet]\nLang = en\n");
    TIniFile& ini = counted.Ini;
    const std::string& name = ini.FileName();
    const int& refusals = counted.Refusals;
    for (const mode_t mode : {0644, 0444}) {
        ::chmod(name.c_str(), mode);
        const TFileMark before = TFileMark::Of(name);
        ini.WriteString("exeset", "LANG", "en");
        EXPECT_TRUE(TFileMark::Of(name) == before) << std::oct << mode;
    }
    EXPECT_EQ(refusals, 0);
}
