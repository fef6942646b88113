/*
 * Turns chart values into label text. FormatDateTimeText walks a display format once: it copies
 * quoted text and replaces each run of one letter with a field of the decoded time.
 * FormatValueText prints a number with a fixed count of decimals and then strips trailing zeros.
 * StepDecimals finds the fewest decimals, up to six, at which a label step is a whole number,
 * ready to pass to FormatValueText. The functions share no state.
 */
#include "uChartFormat.h"

#include <cmath>

namespace {

QString Padded(int aValue, int aWidth) {
    return QString::number(aValue).rightJustified(aWidth, '0');
}

} // namespace

QString FormatDateTimeText(const QString& aFormat, TDateTime aTime) {
    const TDateParts t = aTime.Decode();
    QString out;
    bool afterHour = false; // an "m" right after an hour specifier means minutes
    for (int i = 0; i < aFormat.size();) {
        const QChar c = aFormat[i];
        if (c == '"' || c == '\'') {
            // An unclosed quote copies the rest of the format as literal text; i then jumps past
            // the end and the loop stops.
            const int close = aFormat.indexOf(c, i + 1);
            const int end = close < 0 ? aFormat.size() : close;
            out += aFormat.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        // run counts the letters equal to c regardless of case, so "MM" and "mm" are both one run
        // of two; each case below picks its width from run.
        int run = 1;
        while (i + run < aFormat.size() && aFormat[i + run].toLower() == lower)
            ++run;
        switch (lower.unicode()) {
        case 'y':
            // A run of one or two letters gives the year modulo 100 in two digits (2024 → "24");
            // three or more give four digits.
            out += run <= 2 ? Padded(t.Year % 100, 2) : Padded(t.Year, 4);
            afterHour = false;
            break;
        case 'm':
            // In "hh:mm" the colon falls into default, which keeps afterHour, so "mm" still reads
            // as minutes; any letter field resets it.
            if (afterHour)
                out += run >= 2 ? Padded(t.Minute, 2) : QString::number(t.Minute);
            else
                out += run >= 2 ? Padded(t.Month, 2) : QString::number(t.Month);
            afterHour = false;
            break;
        case 'n':
            out += run >= 2 ? Padded(t.Minute, 2) : QString::number(t.Minute);
            afterHour = false;
            break;
        case 'd':
            out += run >= 2 ? Padded(t.Day, 2) : QString::number(t.Day);
            afterHour = false;
            break;
        case 'h':
            out += run >= 2 ? Padded(t.Hour, 2) : QString::number(t.Hour);
            afterHour = true;
            break;
        case 's':
            out += run >= 2 ? Padded(t.Second, 2) : QString::number(t.Second);
            afterHour = false;
            break;
        case 'z':
            out += run >= 3 ? Padded(t.MSec, 3) : QString::number(t.MSec);
            afterHour = false;
            break;
        default:
            // Any other run, separators included, is copied unchanged and leaves afterHour as it
            // was.
            out += aFormat.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

QString FormatValueText(double aValue, int aDecimals) {
    // Values that round to zero at aDecimals become exactly zero before formatting: -0.004 with
    // two decimals is below 0.005 and prints "0".
    if (std::fabs(aValue) < 0.5 * std::pow(10.0, -aDecimals))
        aValue = 0; // no "-0"
    QString text = QString::number(aValue, 'f', aDecimals);
    // Stripping runs only when a point is present, so whole numbers like "100" keep their zeros,
    // while "3.000" becomes "3".
    if (aDecimals > 0 && text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text;
}

int StepDecimals(double aStep) {
    // Zero, negative, NaN and infinite steps need no decimals.
    if (!(aStep > 0) || !std::isfinite(aStep))
        return 0;
    // decimals grows until step·10^decimals lies within a relative 1e-6 of a whole number: 0.1
    // fails at 0 and passes at 1, giving 1.
    int decimals = 0;
    // The step itself must show exactly at the decimals chosen (0.25 needs two).
    while (decimals < 6 &&
           std::fabs(aStep * std::pow(10.0, decimals) - std::round(aStep * std::pow(10.0, decimals))) >
               1e-6 * aStep * std::pow(10.0, decimals))
        ++decimals;
    return decimals;
}
