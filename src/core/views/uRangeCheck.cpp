/*
 * Checks what document dialogs receive: a time range against the document's own range, and a
 * trimmed, positive integer interval.
 */
#include "uRangeCheck.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string CheckTimeRange(TDateTime aStart, TDateTime aEnd, TDateTime aFirst, TDateTime aLast) {
    if (!(aStart < aEnd))
        return "Be sure start time less than end time!";
    if (aStart < aFirst)
        return "Out of start time!";
    if (aEnd > aLast)
        return "Out of end time!";
    return {};
}

bool ParseInterval(std::string& aText, int& aValue) {
    const auto first = aText.find_first_not_of(" \t");
    const auto last = aText.find_last_not_of(" \t");
    // An all-blank text has no first non-blank character, so it becomes empty and is refused.
    aText = first == std::string::npos ? std::string() : aText.substr(first, last - first + 1);
    if (aText.empty())
        return false;
    // Digits only, with an optional sign, as an integer edit takes them.
    size_t start = aText[0] == '+' || aText[0] == '-' ? 1 : 0;
    if (start == aText.size())
        return false;
    for (size_t i = start; i < aText.size(); ++i)
        if (aText[i] < '0' || aText[i] > '9')
            return false;
    errno = 0;
    const long long value = std::strtoll(aText.c_str(), nullptr, 10);
    // The digit check lets "-5" and "+0" through; they fail here because they are not above 0, and
    // a 20-digit number fails by ERANGE.
    if (errno == ERANGE || value <= 0 || value > INT_MAX)
        return false;
    aValue = static_cast<int>(value);
    return true;
}
