/*
 * Builds the four serial-line combo boxes with their object names and translated labels, laid out
 * through AddFormRows in a new grid on aGroup. SelectPosition is the matching loader, selecting an
 * entry by its index rather than its text.
 */
#include "uSerialFields.h"

#include "uAppUtils.h"
#include "uFormRows.h"
#include "uGuiText.h"

#include <QComboBox>
#include <QGridLayout>

namespace {

// The ports are listed as COM1 up to COM32; because the port list is editable, other names can
// still be typed.
constexpr int cComPorts = 32;
// Parity texts are translated for display, while stop bits are shown as they are.
const char* const cParities[] = {N_("None"), N_("Odd"), N_("Even")};
const char* const cStopBits[] = {"1", "1.5", "2"};

QComboBox* NewList(QWidget* aParent, const char* aName, const QStringList& aItems) {
    auto* list = new QComboBox(aParent);
    list->setObjectName(aName);
    list->addItems(aItems);
    return list;
}

} // namespace

TSerialFields AddSerialFields(QWidget* aGroup, const QStringList& aBaudrates) {
    QStringList ports, parities, stopBits;
    for (int i = 1; i <= cComPorts; ++i)
        ports << QString("COM%1").arg(i);
    for (const char* parity : cParities)
        parities << Tr(parity);
    for (const char* stop : cStopBits)
        stopBits << stop;
    TSerialFields f;
    f.ComPort = NewList(aGroup, "ComPort", ports);
    f.ComPort->setEditable(true);
    f.Baudrate = NewList(aGroup, "Baudrate", aBaudrates);
    f.Parity = NewList(aGroup, "Parity", parities);
    f.StopBit = NewList(aGroup, "StopBit", stopBits);
    AddFormRows(new QGridLayout(aGroup), {{N_("COM Port:"), f.ComPort},
                                          {N_("Baudrate:"), f.Baudrate},
                                          {N_("Parity:"), f.Parity},
                                          {N_("Stop Bit:"), f.StopBit}});
    return f;
}

void SelectPosition(QComboBox* aList, int aValue) {
    // An index outside the list clears the selection (-1) instead of keeping the previous choice.
    // For example, 5 on a three-item list selects nothing.
    aList->setCurrentIndex(aValue >= 0 && aValue < aList->count() ? aValue : -1);
}
