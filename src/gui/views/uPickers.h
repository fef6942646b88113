// Small choices that several windows share: a colour, and a point in time from a date picker
// beside a time picker (whole seconds: the pickers show no milliseconds).
#pragma once

#include "uDateTime.h"
#include "uDevTree.h"

class QDateEdit;
class QTimeEdit;
class QWidget;

// The standard colour dialog (opened on its own default colour); the chosen colour when the user
// confirms, else aColor. Colours are 0x00BBGGRR.
TColor PickColor(TColor aColor, QWidget* aParent = nullptr);

// Year, month and day of aDate's date, hour, minute and second of aTime's time, milliseconds 0.
TDateTime PickerDateTime(const QDateEdit* aDate, const QTimeEdit* aTime);
// The date picker takes the date of aValue, the time picker its time.
void SetPickerDateTime(QDateEdit* aDate, QTimeEdit* aTime, TDateTime aValue);
// A date picker and a time picker in the station's formats ("yyyy-MM-dd", "HH:mm:ss").
QDateEdit* NewDatePicker(QWidget* aParent);
QTimeEdit* NewTimePicker(QWidget* aParent);
