// TExportSet ("Excel Export"): writes a time range of its document, thinned to every n-th row,
// into a spreadsheet file: the XML Spreadsheet 2003 workbook (".xls"), an xlsx workbook or CSV, as
// the save dialog's filter (or the extension typed) asks. The export runs inside the Export
// button's handler and keeps the window alive; Cancel stops it, leaving a complete file of the rows
// written so far, and closes the dialog.
#pragma once

#include "frmDocForm.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TTimeRangeBox;

class TExportSet : public TDocForm {
    Q_OBJECT
public:
    // aDoc null: the main window's active document.
    explicit TExportSet(QWidget* aParent = nullptr, TRecDocMgr* aDoc = nullptr);

    void SetRange(TDateTime aX1, TDateTime aX2);
    // "&Export": the checks in order (row step, time range), each failure reported; then asks for
    // the file and writes it.
    void ExportClick();
    // Asks for the file's name and format and writes rows aLo … aHi with step aStep; reports the
    // result.
    void ExportExcel2(int aLo, int aHi, int aStep);
    bool Exporting() const { return FExporting; }

    // Cancel and the window's close: during an export they stop it (the dialog closes when the
    // export has stopped); otherwise they close the dialog.
    void reject() override;

protected:
    void DoDocChanged() override;

private:
    int FLo = 0;
    int FHi = 0;
    int FInterval = 1;
    bool FCancel = false;
    bool FExporting = false;

    QLabel* FBanner;
    TTimeRangeBox* FRange;
    QLineEdit* FStep;
    QProgressBar* FProgress;
    QPushButton* FExport;
    QPushButton* FCancelButton;
};
