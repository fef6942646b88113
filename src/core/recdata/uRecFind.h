// Find, replace and go-to on the rows of a history file.
//
// TRecFind keeps the state of one search (the find dialog of a document owns one, so that Find
// Next continues the last search). ReplaceValues clamps one channel over a range of rows and writes
// each change into the file at once. The dialogs gather the inputs, call these and move the
// active view to the row found.
#pragma once

#include "uDateTime.h"

#include <string>

class TRecFile;

inline constexpr const char* cMsgNotFound = "Not found data!";
inline constexpr const char* cMsgReplaced = "共查找替换%d行数据。";

// Where a new search begins.
enum TFindStart : int { fsStartTime, fsEndTime, fsCurrent };

class TRecFind {
public:
    double ToFind = 0;
    double Tol = 0;
    int Chan = -1;    // the channel, or -1 for every channel
    bool Down = true; // towards later rows
    int Row = -1;     // the next row to examine; -1 when no search is under way

    // A search is under way and has rows left: 0 <= Row < the file's row count.
    bool CanNext(const TRecFile& aFile) const;
    // Begins a new search at the first row, the last row or aCurrentRow (the active view's row;
    // 0 when the document has no active view).
    void Start(const TRecFile& aFile, TFindStart aStart, int aCurrentRow);
    // Examines rows from Row on in the search direction. A row matches when the chosen channel (or
    // any channel, tried in channel order) holds a value within Tol of ToFind; breaks hold no value
    // and never match. Answers the matching row, with Row already moved past it, or -1 when no
    // further row matches ("Not found data!"), with Row outside the rows.
    int FindNext(const TRecFile& aFile);
};

// Replaces in channel aChan of rows aLoRow … aHiRow every value above aValue ("High Replace") or,
// with aLow, below it ("Low Replace") by aValue, also a value that cannot be compared with it.
// Values equal to aValue and breaks stay. Each change is written through WriteCell. Answers the
// number of cells written.
int ReplaceValues(TRecFile& aFile, int aChan, bool aLow, double aValue, int aLoRow, int aHiRow);

// The replace result to show: the catalogue's "共查找替换%d行数据。" with the count filled in.
std::string ReplaceResultText(int aCount);

// The message of a go-to time outside the file ("Out of start time!", "Out of end time!"), empty
// when the file's start or end time itself or any time between is given.
std::string CheckGotoTime(const TRecFile& aFile, TDateTime aTime);
