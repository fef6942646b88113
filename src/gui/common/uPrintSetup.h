// Where a print goes. The print dialog offers the installed printers and its own choice of a PDF
// file; a station without any printer says so and starts the dialog on a PDF file, so that Print
// never ends without a word.
#pragma once

class QPrinter;
class QWidget;

// True when the system has at least one printer.
bool PrinterInstalled();
// Tells the user, owned by aOwner, that no printer was found and that a PDF file can be printed
// instead; nothing when a printer is installed.
void TellWhenNoPrinter(QWidget* aOwner);
// TellWhenNoPrinter, then the print dialog on aPrinter (set to a PDF file in the documents folder
// when there is no printer). False when the user cancels.
bool ChoosePrinter(QPrinter& aPrinter, QWidget* aOwner);
