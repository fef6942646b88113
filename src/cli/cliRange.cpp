/*
 * Parses the time and number options of the range commands and turns --from and --to into rows of
 * a history file. GetRowRange reads the file's start and end times and uses them where an option
 * is absent. It checks the pair with CheckTimeRange and maps each end to a row with TimeToRow.
 * Malformed option text or a failed check becomes ECliUsage, and a header time that is no valid
 * date becomes ECliFileError.
 */
#include "cliRange.h"

#include "cliFile.h"
#include "uAppUtils.h"
#include "uRangeCheck.h"
#include "uRecFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::string OptionText(const TCliArgs& aArgs, const std::string& aName) {
    const std::string* text = aArgs.Value(aName);
    // An absent value gives empty text, which both parsers refuse.
    return text ? *text : std::string();
}

} // namespace

bool TextToDateTime(const std::string& aText, TDateTime& aTime) {
    // Fixed widths, as the station writes times: 2021-03-04 05:06:07.
    static const char cPattern[] = "dddd-dd-dd dd:dd:dd";
    if (aText.size() != sizeof cPattern - 1)
        return false;
    for (size_t i = 0; i < aText.size(); ++i) {
        const bool digit = aText[i] >= '0' && aText[i] <= '9';
        // Each 'd' needs a digit and every other character must match exactly, so "2021-3-04
        // 05:06:07" already fails on its length.
        if (cPattern[i] == 'd' ? !digit : aText[i] != cPattern[i])
            return false;
    }
    const auto num = [&](size_t aPos, size_t aLen) { return std::stoi(aText.substr(aPos, aLen)); };
    // The fields hold digits only, so stoi cannot throw here; TryEncode rejects impossible dates
    // such as month 13.
    return TDateTime::TryEncode(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2), 0,
                                aTime);
}

TDateTime GetTimeOption(const TCliArgs& aArgs, const std::string& aName, TDateTime aDefault) {
    if (!aArgs.Has(aName))
        return aDefault;
    const std::string text = OptionText(aArgs, aName);
    TDateTime t;
    if (!TextToDateTime(text, t))
        throw ECliUsage(CliText("option %s needs a time \"yyyy-mm-dd hh:nn:ss\", not \"%s\"", {aName, text}));
    return t;
}

double GetFloatOption(const TCliArgs& aArgs, const std::string& aName, double aDefault) {
    if (!aArgs.Has(aName))
        return aDefault;
    const std::string text = OptionText(aArgs, aName);
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "1.5x" fails; from_chars also accepts "inf" and "nan",
    // which isfinite refuses.
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        throw ECliUsage(CliText("option %s needs a number, not \"%s\"", {aName, text}));
    return value;
}

void GetRowRange(const TCliArgs& aArgs, const TRecFile& aFile, int& aLo, int& aHi) {
    TDateTime first, last;
    try {
        first = aFile.GetStartTime();
        last = aFile.GetEndTime();
    } catch (const EConvertError&) {
        throw ECliFileError(aFile.FileName(), CliText("the start or end time of the file is no valid date"));
    }
    const TDateTime from = GetTimeOption(aArgs, "--from", first);
    const TDateTime to = GetTimeOption(aArgs, "--to", last);
    const std::string msg = CheckTimeRange(from, to, first, last);
    if (!msg.empty())
        throw ECliUsage(TranslateText(msg));
    aLo = aFile.TimeToRow(from);
    aHi = aFile.TimeToRow(to);
}
