// The parts of a dialog's form: its widgets named for the tests and the settings, its labelled rows
// (a label on the left, its field on the right).
#pragma once

#include <initializer_list>

class QGridLayout;
class QWidget;

// aWidget with the object name aName.
template <class T>
T* Named(T* aWidget, const char* aName) {
    aWidget->setObjectName(aName);
    return aWidget;
}

struct TFormRow {
    const char* Label; // untranslated (N_); shown translated
    QWidget* Field;
};

// aRows in the rows aFirst, aFirst + 1, … of aGrid, the labels in its parent widget; the field
// column takes the width left.
void AddFormRows(QGridLayout* aGrid, std::initializer_list<TFormRow> aRows, int aFirst = 0);
