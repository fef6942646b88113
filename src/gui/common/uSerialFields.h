// The serial line fields that the communication dialogs share (the station's Comm Setting and a
// port of the device tree): the port (COM1 … COM32, editable), the baud rate, the parity and the
// stop bits, each with its label in a grid of their own.
#pragma once

#include <QStringList>

class QComboBox;
class QWidget;

struct TSerialFields {
    QComboBox* ComPort = nullptr;  // "ComPort"
    QComboBox* Baudrate = nullptr; // "Baudrate": the rates aBaudrates offered
    QComboBox* Parity = nullptr;   // "Parity": None, Odd, Even
    QComboBox* StopBit = nullptr;  // "StopBit": 1, 1.5, 2
};

// The fields in a new grid layout of aGroup, labelled "COM Port:", "Baudrate:", "Parity:" and
// "Stop Bit:".
TSerialFields AddSerialFields(QWidget* aGroup, const QStringList& aBaudrates);

// Selects position aValue of aList, or nothing when the list has no such position.
void SelectPosition(QComboBox* aList, int aValue);
