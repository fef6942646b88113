// The checks that document dialogs run on what the user entered: a time range inside a document's
// range, and a row interval.
#pragma once

#include "uDateTime.h"

#include <string>

// The message of the first failing check of a time range aStart … aEnd against the document's
// aFirst … aLast, in the order the dialogs report them: "Be sure start time less than end time!",
// "Out of start time!", "Out of end time!". Empty when the range passes. The ends of the document
// are themselves accepted.
std::string CheckTimeRange(TDateTime aStart, TDateTime aEnd, TDateTime aFirst, TDateTime aLast);

// The interval of an edit: aText is trimmed of blanks at both ends (the dialog shows the trimmed
// text); answers whether it is a whole decimal number greater than 0 that fits an int.
bool ParseInterval(std::string& aText, int& aValue);

// "Please enter an integer greater than zero"
inline constexpr const char* cMsgIntervalInvalid = "Please enter an integer greater than zero";
