// The labelled rows of a dialog's form: a label on the left, its field on the right.
#pragma once

#include <initializer_list>

class QGridLayout;
class QWidget;

struct TFormRow {
    const char* Label; // untranslated (N_); shown translated
    QWidget* Field;
};

// aRows in the rows aFirst, aFirst + 1, … of aGrid, the labels in its parent widget; the field
// column takes the width left.
void AddFormRows(QGridLayout* aGrid, std::initializer_list<TFormRow> aRows, int aFirst = 0);
