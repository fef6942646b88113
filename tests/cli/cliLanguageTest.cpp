// kro-cli speaks one language, the one its locale asks for, in every text it writes (usage,
// command-line faults, the system's reasons, the catalogue's texts), and lists every command.
#include "cliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool HasNonAscii(const std::string& aText) {
    for (const char ch : aText)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return true;
    return false;
}

// The runs that between them write every kind of text kro-cli has.
std::vector<std::vector<std::string>> Runs(const TTempFolder& aHome) {
    WriteBytes(aHome.File("empty.NHD"), std::string(100, '\0'));
    return {
        {"--help"},
        {"frobnicate"},
        {"info", "--bogus", aHome.File("empty.NHD")},
        {"gen", aHome.File("new.NHD"), "--rows", "0"},
        {"gen", aHome.File("new.NHD"), "--start", "yesterday"},
        {"info", aHome.File("missing.NHD")},
        {"info", aHome.File("empty.NHD")},
    };
}

// English texts of each kind above; none may reach a Chinese run.
const char* const cEnglish[] = {"usage:",          "commands:",        "exit codes",
                                "unknown command", "unknown option",   "whole number",
                                "No such file",    "Empty data file!", "writes a sample history file",
                                "needs a time"};

} // namespace

TEST(CliLanguage, EveryTextIsInTheLanguageOfTheLocale) {
    const struct {
        const char* Lang;
        bool Chinese;
    } cases[] = {
        {"C", false}, {"POSIX", false}, {"C.UTF-8", false}, {"en_US.UTF-8", false}, {"zh_CN.UTF-8", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lang);
        TTempFolder home("cli-lang");
        // The station's stored language is the other one: it does not reach kro-cli.
        WriteBytes(home.File("kro.ini"), c.Chinese ? "[ExeSet]\nLang=en\n" : "[ExeSet]\nLang=zh_CN\n");
        for (const auto& args : Runs(home)) {
            SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
            const TCliResult r = RunCli(home.Path(), args, c.Lang);
            const std::string text = r.Out + r.Err;
            ASSERT_FALSE(text.empty());
            if (!c.Chinese) {
                EXPECT_FALSE(HasNonAscii(text)) << text;
                continue;
            }
            EXPECT_TRUE(HasNonAscii(text)) << text;
            for (const char* english : cEnglish)
                EXPECT_EQ(text.find(english), std::string::npos) << english << " in\n" << text;
        }
        // Its messages went to the terminal: no log folder below the application folder.
        EXPECT_FALSE(std::filesystem::exists(home.Path() / "Data"));
    }
}

TEST(CliLanguage, TheUsageListsEveryCommandAndOption) {
    TTempFolder home("cli-usage");
    const TCliResult help = RunCli(home.Path(), {"--help"});
    ASSERT_EQ(help.ExitCode, 0) << help.Err;
    for (const char* cmd : {"gen", "info", "dump", "export", "stats", "merge", "record", "download"}) {
        SCOPED_TRACE(cmd);
        EXPECT_NE(help.Out.find(std::string("kro-cli ") + cmd + " "), std::string::npos) << help.Out;
        // The command's own help is the same usage line.
        const TCliResult one = RunCli(home.Path(), {cmd, "--help"});
        EXPECT_EQ(one.ExitCode, 0);
        const std::string first = one.OutLines().at(0);
        EXPECT_NE(help.Out.find(first.substr(first.find("kro-cli"))), std::string::npos) << first;
    }
    for (const char* option : {"--format xml|xlsx|csv", "[--csv]", "[--seed N]", "[--start TIME]", "--tree",
                               "--list", "--all DIR"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
}
