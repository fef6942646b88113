// Options of the commands that work on a time range of a history file (export, stats, merge):
// times "yyyy-mm-dd hh:nn:ss", numbers, and the rows of --from/--to checked as the dialogs check
// their pickers.
#pragma once

#include "cliArgs.h"
#include "uDateTime.h"

#include <string>

class TRecFile;

// "yyyy-mm-dd hh:nn:ss" as a date-time; false when the text is not exactly such a valid time.
bool TextToDateTime(const std::string& aText, TDateTime& aTime);

// The value of a TIME option, or aDefault when it is absent; ECliUsage when it is not a time.
TDateTime GetTimeOption(const TCliArgs& aArgs, const std::string& aName, TDateTime aDefault);
// The value of a number option (a finite decimal number), or aDefault; ECliUsage otherwise.
double GetFloatOption(const TCliArgs& aArgs, const std::string& aName, double aDefault);

// The rows of --from … --to (default: the file's start and end time). The range is checked like
// the dialogs check theirs; a failing check is an ECliUsage with the translated message.
void GetRowRange(const TCliArgs& aArgs, const TRecFile& aFile, int& aLo, int& aHi);
