// kro-cli gen is reproducible: with --start the file depends on the options alone, and files of one
// seed, channel count and interval are files of one recorder that merge.
#include "cliRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The channel records of a file of aChans channels: bytes 256 … 256 + 160 × aChans.
std::string ChannelRecords(const std::string& aFile, int aChans) {
    return ReadBytes(aFile).substr(256, 160 * size_t(aChans));
}

} // namespace

TEST(CliGen, TheSameOptionsWriteTheSameFile) {
    TTempFolder home("cli-gen");
    const auto gen = [&](const std::string& aName, std::vector<std::string> aOptions) {
        std::vector<std::string> args{"gen", home.File(aName), "--rows", "500", "--channels", "6"};
        args.insert(args.end(), aOptions.begin(), aOptions.end());
        const TCliResult r = RunCli(home.Path(), args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return ReadBytes(home.File(aName));
    };
    const std::string start = "2024-02-28 23:59:50";
    const std::string a = gen("a.NHD", {"--start", start});
    EXPECT_EQ(gen("b.NHD", {"--start", start}), a) << "byte for byte";
    EXPECT_EQ(gen("c.NHD", {"--start", start, "--seed", "1"}), a) << "1 is the default seed";
    const std::string d = gen("d.NHD", {"--start", start, "--seed", "2"});
    EXPECT_NE(ChannelRecords(home.File("d.NHD"), 6), ChannelRecords(home.File("a.NHD"), 6));
    EXPECT_EQ(d.size(), a.size());
    // A file made now, without --start, differs in its times only: its channel records match a.NHD's.
    gen("now.NHD", {});
    EXPECT_EQ(ChannelRecords(home.File("now.NHD"), 6), ChannelRecords(home.File("a.NHD"), 6));

    const TCliResult info = RunCli(home.Path(), {"info", home.File("a.NHD")});
    EXPECT_NE(info.Out.find("2024-02-28 23:59:50"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("2024-02-29 00:08:09"), std::string::npos) << "499 s later, across the day";

    for (const char* bad : {"2024-02-30 00:00:00", "1999-12-31 23:59:59", "2099-12-31 23:59:00"}) {
        const TCliResult r =
            RunCli(home.Path(), {"gen", home.File("bad.NHD"), "--rows", "500", "--start", bad});
        EXPECT_EQ(r.ExitCode, 2) << bad << ": " << r.Err;
    }
}

TEST(CliGen, FilesOfOneRecorderMerge) {
    TTempFolder home("cli-genmerge");
    const std::string dir = home.File("rec");
    std::filesystem::create_directory(dir);
    // Two recordings of 100 rows at 10 s, the second 20 minutes after the first began.
    for (const auto& [name, start] :
         {std::pair{"1.NHD", "2024-05-01 08:00:00"}, {"2.NHD", "2024-05-01 08:20:00"}}) {
        const TCliResult r = RunCli(home.Path(), {"gen", dir + "/" + name, "--rows", "100", "--interval",
                                                  "10", "--version", "1", "--start", start});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    const TCliResult merge = RunCli(home.Path(), {"merge", dir, home.File("all.NHD")});
    ASSERT_EQ(merge.ExitCode, 0) << merge.Err;
    // 100 rows to 08:16:30, break rows 08:16:40 … 08:19:50, 100 rows from 08:20:00.
    EXPECT_EQ(merge.OutLines(),
              (std::vector<std::string>{
                  "220 rows written into " + home.File("all.NHD") + ".",
                  "Gap filled with break rows: 2024-05-01 08:16:40 -- 2024-05-01 08:19:50, 20 rows"}));
}
