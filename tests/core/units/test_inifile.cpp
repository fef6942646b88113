#include "TempFolder.h"
#include "uIniFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
