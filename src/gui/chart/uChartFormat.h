// Label texts of the chart's axes: date-times in the station's display formats ("hh:mm:ss",
// "hh:mm yy-MM-dd", "dd/MM/yy" …) and numbers with as many decimals as the label step needs.
#pragma once

#include "uDateTime.h"

#include <QString>

// aTime in a display format. The letters are case-insensitive: y year (yy two digits, yyyy four),
// m month, or minute when it follows an hour, n minute, d day, h hour, s second, z millisecond;
// doubling a letter pads to two digits (zzz to three). "/" and ":" stand for themselves, text in
// single or double quotes is copied, anything else is copied as it stands.
QString FormatDateTimeText(const QString& aFormat, TDateTime aTime);

// aValue with aDecimals decimals, trailing zeros after the point removed ("12.50" → "12.5").
QString FormatValueText(double aValue, int aDecimals);

// The decimals a label step needs so that neighbouring labels differ (0 for whole steps, at most 6).
int StepDecimals(double aStep);
