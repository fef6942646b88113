/*
 * Lists each kro-cli command in one table, in the order of CliCommands. FindCliCommand searches
 * that table from the start and returns the first command whose name matches, or nullptr.
 */
#include "cliCommands.h"

extern const TCliCommand GenCommand;
extern const TCliCommand InfoCommand;
extern const TCliCommand DumpCommand;
extern const TCliCommand ExportCommand;
extern const TCliCommand StatsCommand;
extern const TCliCommand MergeCommand;
extern const TCliCommand RecordCommand;
extern const TCliCommand DownloadCommand;

namespace {

const TCliCommand* const Commands[] = {
    &GenCommand,   &InfoCommand,  &DumpCommand,   &ExportCommand,
    &StatsCommand, &MergeCommand, &RecordCommand, &DownloadCommand,
};

} // namespace

std::span<const TCliCommand* const> CliCommands() {
    return Commands;
}

const TCliCommand* FindCliCommand(const std::string& aName) {
    for (const TCliCommand* cmd : Commands)
        if (aName == cmd->Name)
            return cmd;
    return nullptr;
}
