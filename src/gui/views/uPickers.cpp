/*
 * Converts between the station's TColor and TDateTime values and Qt's colour dialog and date and
 * time editors, and builds those editors in the station's display formats.
 */
#include "uPickers.h"

#include <QColorDialog>
#include <QDateEdit>
#include <QTimeEdit>

TColor PickColor(TColor aColor, QWidget* aParent) {
    const QColor color = QColorDialog::getColor(Qt::white, aParent);
    if (!color.isValid())
        return aColor;
    // Red goes in the low byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

TDateTime PickerDateTime(const QDateEdit* aDate, const QTimeEdit* aTime) {
    const QDate d = aDate->date();
    const QTime t = aTime->time();
    // Milliseconds are always 0 here.
    return TDateTime::Encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0);
}

void SetPickerDateTime(QDateEdit* aDate, QTimeEdit* aTime, TDateTime aValue) {
    const TDateParts p = aValue.Decode();
    aDate->setDate(QDate(p.Year, p.Month, p.Day));
    aTime->setTime(QTime(p.Hour, p.Minute, p.Second, p.MSec));
}

QDateEdit* NewDatePicker(QWidget* aParent) {
    auto* picker = new QDateEdit(aParent);
    picker->setDisplayFormat("yyyy-MM-dd");
    picker->setCalendarPopup(true);
    // Dates before 1900-01-01 cannot be picked.
    picker->setMinimumDate(QDate(1900, 1, 1));
    return picker;
}

QTimeEdit* NewTimePicker(QWidget* aParent) {
    auto* picker = new QTimeEdit(aParent);
    picker->setDisplayFormat("HH:mm:ss");
    return picker;
}
