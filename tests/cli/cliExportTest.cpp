// kro-cli export and dump --csv end to end: the format by the output's extension or --format, the
// same CSV on standard output, and outputs that are refused.
#include "cliRunner.h"

#include <gtest/gtest.h>

namespace {

class CliExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Run({"gen", FFile, "--rows", "50", "--channels", "3", "--interval", "2"}).ExitCode, 0);
    }
    TCliResult Run(const std::vector<std::string>& aArgs) { return RunCli(FHome.Path(), aArgs); }

    TTempFolder FHome{"cli-export"};
    std::string FFile = FHome.File("gen.NHD");
};

} // namespace

TEST_F(CliExport, TheFormatComesFromTheExtensionOrFormat) {
    struct TCase {
        const char* Out;
        std::vector<std::string> Extra;
        const char* Head; // the first bytes of the file written
    };
    const TCase cases[] = {
        {"a.xls", {}, "<?xml version=\"1.0\"?>"},
        {"a.xlsx", {}, "PK"},
        {"a.csv", {}, "\xEF\xBB\xBF"},
        {"b.dat", {"--format", "csv"}, "\xEF\xBB\xBF"},
        {"b.bin", {"--format", "xlsx"}, "PK"},
        {"b.csv", {"--format", "xml"}, "<?xml version=\"1.0\"?>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Out);
        std::vector<std::string> args{"export", FFile, FHome.File(c.Out)};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const TCliResult r = Run(args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(ReadBytes(FHome.File(c.Out)).substr(0, std::string(c.Head).size()), c.Head);
    }
}

TEST_F(CliExport, DumpCsvIsTheExportedCsvWithoutItsByteOrderMark) {
    ASSERT_EQ(Run({"export", FFile, FHome.File("a.csv"), "--step", "3"}).ExitCode, 0);
    const TCliResult dump = Run({"dump", FFile, "--csv", "--step", "3"});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
    EXPECT_EQ("\xEF\xBB\xBF" + dump.Out, ReadBytes(FHome.File("a.csv")));
    EXPECT_EQ(dump.OutLines().size(), 1u + 17); // heading, rows 0, 3 … 48
}

TEST_F(CliExport, OutputsThatCannotBeWrittenAreRefused) {
    const TCliResult format = Run({"export", FFile, FHome.File("a.ods"), "--format", "ods"});
    EXPECT_EQ(format.ExitCode, 2);
    EXPECT_NE(format.Err.find("--format"), std::string::npos);
    // A device node, a folder and the history file itself are never replaced.
    for (const std::string& out : {std::string("/dev/null"), FHome.Path().string(), FFile}) {
        for (const char* ext : {"xml", "csv", "xlsx"}) {
            SCOPED_TRACE(out + " as " + ext);
            const TCliResult r = Run({"export", FFile, out, "--format", ext});
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_EQ(r.ErrLines().size(), 1u) << r.Err;
        }
    }
    EXPECT_GT(ReadBytes(FFile).size(), 768u);
}
