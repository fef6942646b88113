/*
 * Checks for installed printers through QPrinterInfo. When there are none, it tells the user and
 * aims the printer at a PDF file. The print dialog itself goes through GuiHooks, so tests can
 * answer it.
 */
#include "uPrintSetup.h"

#include "uGuiHooks.h"
#include "uGuiText.h"

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

bool PrinterInstalled() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void TellWhenNoPrinter(QWidget* aOwner) {
    if (PrinterInstalled())
        return;
    GuiHooks().ShowMsg(aOwner,
                       TranslateText("No printer was found. The print dialog can print to a PDF file."),
                       mbOK | mbIconInformation);
}

bool ChoosePrinter(QPrinter& aPrinter, QWidget* aOwner) {
    if (!PrinterInstalled()) {
        TellWhenNoPrinter(aOwner);
        aPrinter.setOutputFormat(QPrinter::PdfFormat);
        // A file name the caller already set is kept. Otherwise the file is KRO.pdf in the
        // documents folder, or in the home folder when no documents location is known.
        if (aPrinter.outputFileName().isEmpty()) {
            const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            aPrinter.setOutputFileName(QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath("KRO.pdf"));
        }
    }
    return GuiHooks().PrintDialog(aOwner, aPrinter);
}
