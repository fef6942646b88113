// kro-cli merge: joins the history files of DIR into the new history file DEST, in time order,
// with break rows in the gaps; with --before or --after only what lies at or before / at or after
// the given time. A check that fails prints the merge's message (the files it names on lines of
// their own) on stderr and exits 1 with DEST unwritten.
#include "cliCommands.h"
#include "cliRange.h"
#include "uAppUtils.h"
#include "uRecFileMerge.h"

#include <cstdio>

namespace {

constexpr TOptionDef Options[] = {
    {"--before", true},
    {"--after", true},
};

TCliExit RunMerge(const TCliArgs& aArgs) {
    const std::string& srcDir = aArgs.Positional()[0];
    const std::string& destFile = aArgs.Positional()[1];
    if (aArgs.Has("--before") && aArgs.Has("--after"))
        throw ECliUsage(CliText("--before and --after exclude each other"));
    TRecFileMerge merge;
    if (aArgs.Has("--before")) {
        merge.SetRange(mrBefore);
        merge.SetReferTime(GetTimeOption(aArgs, "--before", {}));
    } else if (aArgs.Has("--after")) {
        merge.SetRange(mrAfter);
        merge.SetReferTime(GetTimeOption(aArgs, "--after", {}));
    }
    const TMergeResult r = merge.MergeSrcFiles(nullptr, srcDir, destFile);
    std::string text = r.Text();
    if (text.empty()) // no history file lies in the range: nothing to write
        text = CliText("no history file of %s lies in the range; %s is not written", {srcDir, destFile});
    // The message box's CR LF become the terminal's line ends.
    std::string lines;
    for (const char ch : text)
        if (ch != '\r')
            lines += ch;
    // Done: the rows and the gaps filled, as the dialog reports them.
    if (r.Done()) {
        std::printf("%s\n", lines.c_str());
        return ceOK;
    }
    std::fprintf(stderr, "kro-cli merge: %s\n", lines.c_str());
    return ceFailed;
}

} // namespace

extern const TCliCommand MergeCommand{
    "merge",
    "DIR DEST [--before TIME | --after TIME]",
    N_("merges the history files of DIR into the new file DEST in time order, gaps as break rows"),
    Options,
    2,
    RunMerge,
};
