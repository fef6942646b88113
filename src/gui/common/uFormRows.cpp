/*
 * Puts each row's translated label in column 0 and its field in column 1, one grid row apiece from
 * aFirst.
 */
#include "uFormRows.h"

#include "uGuiText.h"

#include <QGridLayout>
#include <QLabel>

void AddFormRows(QGridLayout* aGrid, std::initializer_list<TFormRow> aRows, int aFirst) {
    int row = aFirst;
    for (const TFormRow& r : aRows) {
        aGrid->addWidget(new QLabel(Tr(r.Label), aGrid->parentWidget()), row, 0);
        aGrid->addWidget(r.Field, row++, 1);
    }
    aGrid->setColumnStretch(1, 1);
}
