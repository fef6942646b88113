/*
 * Builds the "Excel Export" dialog and runs a row export of the bound document. DoDocChanged
 * reloads the banner, the range box and the row step from the document. ExportClick checks the
 * step and the range, turns the range's times into row numbers and calls ExportExcel2.
 * ExportExcel2 asks for the file and runs ExportRows with a progress callback that processes
 * events. FExporting and FCancel link that loop with reject: Cancel during an export only sets
 * FCancel, the callback then returns false, and the dialog closes once ExportRows reports the
 * export cancelled.
 */
#include "frmExcelExport.h"

#include "uAppUtils.h"
#include "uCmdIcons.h"
#include "uDataTools.h"
#include "uExcelExport.h"
#include "uGuiHooks.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uSheetExport.h"
#include "uTimeRangeBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The strings are only marked for translation here; Tr translates them when the filter list is
// built.
const char* const cFilterXml = N_("Excel file(*.xls)");
const char* const cFilterXlsx = N_("Excel workbook (*.xlsx)");
const char* const cFilterCsv = N_("CSV (*.csv)");

} // namespace

TExportSet::TExportSet(QWidget* aParent, TRecDocMgr* aDoc) : TDocForm(aParent) {
    if (aDoc != nullptr)
        BindDoc(aDoc);
    setObjectName("ExportSet");
    setWindowTitle(Tr("Excel Export"));

    FBanner = new QLabel(this);
    FBanner->setObjectName("Image1");
    FBanner->setFixedWidth(80);
    auto* icon = new QLabel(this);
    icon->setObjectName("Image2");
    icon->setPixmap(CommandIcon(ciExport).pixmap(48, 48));

    auto* grid = new QGridLayout;
    FRange = new TTimeRangeBox(this, grid, 0);
    FStep = new QLineEdit(this);
    FStep->setObjectName("Interval");
    grid->addWidget(new QLabel(Tr("The intervening time:"), this), 3, 0);
    grid->addWidget(FStep, 3, 1);
    grid->addWidget(new QLabel(Tr("interval"), this), 3, 2);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName("ProgressBar");
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FExport = new QPushButton(Tr("&Export"), this);
    FExport->setObjectName("ExportButton");
    FExport->setDefault(true);
    FCancelButton = new QPushButton(Tr("&Cancel"), this);
    FCancelButton->setObjectName("CancelButton");
    FCancelButton->setAutoDefault(false);

    auto* head = new QHBoxLayout;
    head->addLayout(grid, 1);
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FExport);
    buttons->addWidget(FCancelButton);
    auto* right = new QVBoxLayout;
    right->addLayout(head);
    right->addWidget(FProgress);
    right->addStretch();
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(FBanner);
    layout->addLayout(right, 1);

    connect(FExport, &QPushButton::clicked, this, &TExportSet::ExportClick);
    connect(FCancelButton, &QPushButton::clicked, this, &TExportSet::reject);

    // Fills the fields for the document bound at construction.
    DoDocChanged();
}

void TExportSet::DoDocChanged() {
    ShowSideBanner(FBanner);
    TDateTime start, end;
    // With no document the step shows 1, and start and end keep their default-constructed values.
    int interval = 1;
    if (DocMgr() != nullptr)
        DocMgr()->GetDialogRange(start, end, interval);
    FRange->SetFile(RecDoc());
    SetRange(start, end);
    FStep->setText(QString::number(interval));
}

void TExportSet::SetRange(TDateTime aX1, TDateTime aX2) {
    FRange->SetRange(aX1, aX2);
}

void TExportSet::ExportClick() {
    // A click that arrives while the export is processing events returns at once.
    if (FExporting)
        return;
    int step = 0;
    if (!ReadStepEdit(*this, FStep, step))
        return;
    if (!FRange->Check(*this))
        return;
    const TRecFile* file = RecDoc();
    if (file == nullptr)
        return;
    // The times become row indexes of the file, and the step then takes every step-th row between
    // them.
    FLo = file->TimeToRow(FRange->Start());
    FHi = file->TimeToRow(FRange->End());
    FInterval = step;
    FCancel = false;
    // Cancel is enabled for the new export, since reject disables it after a cancel request.
    FCancelButton->setEnabled(true);
    ExportExcel2(FLo, FHi, FInterval);
}

void TExportSet::ExportExcel2(int aLo, int aHi, int aStep) {
    const TRecFile* file = RecDoc();
    if (file == nullptr)
        return;
    // The save dialog's filters, in the order of TExportFormat: the XML workbook first.
    const QStringList filters{Tr(cFilterXml), Tr(cFilterXlsx), Tr(cFilterCsv)};
    QString name, selected;
    if (!GuiHooks().SaveFileName(this, filters.join(";;"), QStr(GetAppDir() + "Data"), name, &selected))
        return;
    // indexOf gives -1 when the selected filter is none of the three, for example an empty string;
    // max turns that into 0, the XML workbook.
    const auto chosen = static_cast<TExportFormat>(std::max<qsizetype>(filters.indexOf(selected), 0));
    // The format follows from both the typed name and the chosen filter, and the file name is then
    // made to fit that format.
    const TExportFormat format = ExportFormatFor(StdStr(name), chosen);
    const std::string fileName = ExportFileName(StdStr(name), format);

    // Only Cancel acts while the rows are written.
    FExporting = true;
    FExport->setEnabled(false);
    FProgress->setValue(0);
    const TExportResult result = ExportRows(*file, fileName, format, aLo, aHi, aStep, [this](int aPosition) {
        FProgress->setValue(aPosition);
        QCoreApplication::processEvents();
        // Returning false asks ExportRows to stop. FCancel can only have changed through reject,
        // called while processEvents ran.
        return !FCancel;
    });
    FExporting = false;
    FExport->setEnabled(true);
    FCancelButton->setEnabled(true);
    if (result.Status == esCancelled) {
        // A cancelled export closes the dialog without a message.
        QDialog::reject();
        return;
    }
    if (result.Status == esDone)
        FProgress->setValue(100);
    // A failure names its cause in the system's words.
    MsgBox(TranslateText(result.MsgId()) + (result.Reason.empty() ? std::string() : "\n" + result.Reason),
           mbOK);
}

void TExportSet::reject() {
    if (FExporting) {
        // Cancel is disabled after the first request, so more clicks change nothing until the
        // export stops.
        FCancel = true;
        FCancelButton->setEnabled(false);
        return;
    }
    QDialog::reject();
}
