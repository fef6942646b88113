/*
 * Tests the helpers of uAppUtils: hex dumps of bytes, the Modbus CRC split into its two bytes,
 * file search by wildcard into a caller's list, and the message, folder and text windows, which
 * give fixed answers until window hooks are installed and go to the hooks while they are.
 */
#include "TempFolder.h"
#include "uAppUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(AppUtils, BytesToHex) {
    struct TCase {
        std::vector<uint8_t> Bytes;
        std::string Expected;
    };
    // Each byte becomes two upper-case hex digits, with single blanks between and none at the end;
    // no bytes give the empty text.
    const TCase cases[] = {{{}, ""},
                           {{0x01, 0x03, 0x0A}, "01 03 0A"},
                           {{0xFF}, "FF"},
                           {{0x41, 0xFD, 0x01, 0x00}, "41 FD 01 00"}};
    for (const TCase& c : cases)
        EXPECT_EQ(BytesToHex(c.Bytes.data(), c.Bytes.size()), c.Expected);
}

TEST(AppUtils, ModbusCrc16) {
    struct TCase {
        std::string Bytes;
        uint8_t Low, High;
    };
    // The CRC comes back as two separate bytes, checked one by one; an empty input leaves both at
    // FF.
    const TCase cases[] = {
        {"123456789", 0x37, 0x4B},
        {std::string("\x01\x04\x00\x00\x00\x0A", 6), 0x70, 0x0D}, // read 10 input registers of unit 1
        {"", 0xFF, 0xFF},
    };
    for (const TCase& c : cases) {
        uint8_t low = 0, high = 0;
        ModbusCrc16(c.Bytes.data(), c.Bytes.size(), low, high);
        EXPECT_EQ(low, c.Low) << BytesToHex(c.Bytes.data(), c.Bytes.size());
        EXPECT_EQ(high, c.High) << BytesToHex(c.Bytes.data(), c.Bytes.size());
    }
}

TEST(AppUtils, FindFilesListsMatchingFilesWithTheirFullPath) {
    TTempFolder tmp;
    // Only a.NHD and b.nhd match *.NHD: the match ignores case, NHD has no extension, and
    // folder.NHD is a folder, not a file.
    for (const char* name : {"a.NHD", "b.nhd", "c.txt", "NHD"})
        TTempFolder::WriteAll(tmp / name, "x");
    std::filesystem::create_directory(tmp / "folder.NHD");

    // FindFiles appends rather than replaces, so the entry put there first must stay first; the
    // found names are sorted so the check does not depend on the order of the search.
    std::vector<std::string> list{"kept"};
    FindFiles(tmp / "", "*.NHD", list); // the folder without its trailing separator
    std::sort(list.begin() + 1, list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"kept", tmp / "a.NHD", tmp / "b.nhd"}));

    list.clear();
    FindFiles(tmp.Dir(), "*.*", list);
    // *.* also takes NHD, which has no dot, but not the folder.
    EXPECT_EQ(list.size(), 4u) << "*.* is every file";
    list.clear();
    // A folder that does not exist gives no names rather than an error.
    FindFiles(tmp / "missing", "*", list);
    EXPECT_TRUE(list.empty());
}

namespace {

struct TRecordingHooks : TWindowHooks {
    std::string Seen;
    int ShowMsg(void*, const std::string& aText, unsigned aFlags) override {
        Seen = aText + "/" + std::to_string(aFlags);
        // idNo is an answer no headless call to mbYesNo gives, so the result shows the call
        // reached the hook.
        return idNo;
    }
    bool SelectFolder(void*, const std::string& aTitle, const std::string& aRoot,
                      std::string& aFolder) override {
        aFolder = aRoot + aTitle;
        return true;
    }
    bool InputText(const std::string&, const std::string& aPrompt, std::string& aValue) override {
        aValue = aPrompt;
        return true;
    }
};

} // namespace

TEST(AppUtils, WindowsAreReachedThroughTheInstalledHooksOrAnsweredHeadless) {
    struct TCase {
        unsigned Flags;
        int Headless;
    };
    // Without hooks each window takes its affirmative button: idOK for OK and OK/Cancel, idYes for
    // the Yes/No kinds.
    for (const TCase& c : {TCase{mbOK | mbIconInformation, idOK},
                           {mbOKCancel | mbIconQuestion, idOK},
                           {mbYesNo | mbIconWarning, idYes},
                           {mbYesNoCancel, idYes}})
        EXPECT_EQ(ShowMsg(nullptr, "text", c.Flags), c.Headless) << c.Flags;
    std::string folder = "old", value = "kept";
    EXPECT_FALSE(SelectFolder(nullptr, "Title", "/", folder));
    EXPECT_EQ(folder, "") << "no folder unless one was chosen";
    EXPECT_FALSE(InputText("Caption", "Prompt", value));
    EXPECT_EQ(value, "kept");

    TRecordingHooks hooks;
    SetWindowHooks(&hooks);
    // The text and flags reach the hook unchanged; mbYesNo arrives as 4.
    EXPECT_EQ(ShowMsg(nullptr, "Stop?", mbYesNo), idNo);
    EXPECT_EQ(hooks.Seen, "Stop?/4");
    EXPECT_TRUE(SelectFolder(nullptr, "T", "/root/", folder));
    EXPECT_EQ(folder, "/root/T");
    EXPECT_TRUE(InputText("C", "P", value));
    EXPECT_EQ(value, "P");
    SetWindowHooks(nullptr);
    EXPECT_EQ(ShowMsg(nullptr, "again", mbYesNo), idYes);
}
