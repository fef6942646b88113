/*
 * Builds the statistics dialog: a time range box, checkboxes choosing the statistics and limit
 * counts, a result list, a progress bar and Copy/Statistic/OK buttons. StatisticClick validates
 * the step, range and ticked limits, converts the range to rows FLo..FHi, and runs CalcStatistics
 * into FResult while feeding the progress bar. It then snapshots the checkboxes into FShown.
 * ShowResult and CopyClick both render FResult through FShown, so ticking a box after a run
 * changes nothing until the next Statistic click.
 */
#include "frmStatData.h"

#include "uDataTools.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uTimeRangeBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TStatData::TStatData(QWidget* aParent, TRecDocMgr* aDoc) : TDocForm(aParent) {
    if (aDoc != nullptr)
        BindDoc(aDoc);
    setObjectName("StatData");
    setWindowTitle(Tr("Statistic Data"));

    auto* grid = new QGridLayout;
    FRange = new TTimeRangeBox(this, grid, 0);

    FMin = new QCheckBox(Tr("Min Value"), this);
    FMin->setObjectName("cMin");
    FMax = new QCheckBox(Tr("Max Value"), this);
    FMax->setObjectName("cMax");
    FAvg = new QCheckBox(Tr("Avg Value"), this);
    FAvg->setObjectName("cAvg");
    FLoLimitBox = new QCheckBox(Tr("Lo Limit(s)"), this);
    FLoLimitBox->setObjectName("cLoLimit");
    FLoVal = new QLineEdit(this);
    FLoVal->setObjectName("cLoVal");
    FHiLimitBox = new QCheckBox(Tr("Hi Limit(s)"), this);
    FHiLimitBox->setObjectName("cHiLimit");
    FHiVal = new QLineEdit(this);
    FHiVal->setObjectName("cHiVal");
    for (QLineEdit* e : {FLoVal, FHiVal})
        e->setMaximumWidth(90);
    // The hidden step field holds the document's interval and is still validated by ReadStepEdit
    // on each run.
    FStep = new QLineEdit("1", this);
    FStep->setObjectName("StepEdit");
    FStep->hide();

    auto* options = new QHBoxLayout;
    options->addWidget(FMin);
    options->addWidget(FMax);
    options->addWidget(FAvg);
    options->addSpacing(12);
    options->addWidget(FLoLimitBox);
    options->addWidget(FLoVal);
    options->addSpacing(12);
    options->addWidget(FHiLimitBox);
    options->addWidget(FHiVal);
    options->addStretch();

    FList = NewReportList(this, "ListView1");
    // Room for all seven columns.
    FList->setMinimumSize(680, 220);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName("ProgressBar60");
    FProgress->setRange(0, 100);
    FProgress->setValue(0);

    FCopy = new QPushButton(Tr("&Copy"), this);
    FCopy->setObjectName("CopyButton");
    // Copy stays disabled until a run has produced results.
    FCopy->setEnabled(false);
    FStatistic = new QPushButton(Tr("&Statistic"), this);
    FStatistic->setObjectName("StatisticButton");
    FStatistic->setDefault(true);
    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    for (QPushButton* b : {FCopy, ok})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FProgress, 1);
    buttons->addSpacing(12);
    buttons->addWidget(FCopy);
    buttons->addWidget(FStatistic);
    buttons->addWidget(ok);

    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 3);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(options);
    layout->addWidget(FList, 1);
    layout->addLayout(buttons);

    connect(FStatistic, &QPushButton::clicked, this, &TStatData::StatisticClick);
    connect(FCopy, &QPushButton::clicked, this, &TStatData::CopyClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Called before any run: it builds only the header from the default FShown. With an empty
    // FResult no rows follow.
    ShowResult();
    DoDocChanged();
}

void TStatData::DoDocChanged() {
    TRecDocMgr* doc = DocMgr();
    const TRecFile* file = RecDoc();
    const int n = file != nullptr ? file->ColCount() : 0;
    // One zeroed entry per column of the file drops results that belong to an earlier document.
    FResult.Data.assign(static_cast<size_t>(n), TChanStat{});
    FResult.Nums.assign(static_cast<size_t>(n), 0);
    TDateTime start, end;
    // Stays 1 when there is no document.
    int interval = 1;
    if (doc != nullptr)
        doc->GetDialogRange(start, end, interval);
    FRange->SetFile(file);
    SetRange(start, end);
    FStep->setText(QString::number(interval));
    SetDocCaption(this, doc, "Statistic Data");
}

void TStatData::SetRange(TDateTime aX1, TDateTime aX2) {
    FRange->SetRange(aX1, aX2);
}

// An unticked box passes and leaves aLimit untouched, so FLoLimit/FHiLimit keep the last value
// read. Example: a ticked box with "abc" shows aMessage, selects the text and returns false.
bool TStatData::ReadLimit(QCheckBox* aBox, QLineEdit* aEdit, double& aLimit, const char* aMessage) {
    if (!aBox->isChecked())
        return true;
    double value = 0;
    if (!TextToFloat(aEdit->text(), value)) {
        MsgBox(TranslateText(aMessage), mbOK);
        aEdit->selectAll();
        aEdit->setFocus();
        return false;
    }
    aLimit = value;
    return true;
}

void TStatData::StatisticClick() {
    const TRecFile* file = RecDoc();
    int step = 0;
    if (!ReadStepEdit(*this, FStep, step))
        return;
    if (!FRange->Check(*this))
        return;
    // The low limit is read first; the || stops at the first failure, so only one error is
    // reported.
    if (!ReadLimit(FLoLimitBox, FLoVal, FLoLimit, "Lower limit value input error!") ||
        !ReadLimit(FHiLimitBox, FHiVal, FHiLimit, "Upper limit value input error!"))
        return;
    // The checks above run even without a document; only the computation needs one.
    if (file == nullptr)
        return;
    FLo = file->TimeToRow(FRange->Start());
    FHi = file->TimeToRow(FRange->End());

    // The computation lets the user interface run; the dialog must not start a second one meanwhile.
    FStatistic->setEnabled(false);
    // Each progress callback sets the bar and processes pending events, so the window keeps
    // repainting during a long run.
    FResult = CalcStatistics(*file, FLo, FHi, step, FLoLimit, FHiLimit, [this](int aPosition) {
        FProgress->setValue(aPosition);
        QCoreApplication::processEvents();
    });
    FStatistic->setEnabled(true);
    // FShown is taken after the run, from the boxes as they stand then.
    FShown = {FMin->isChecked(), FMax->isChecked(), FAvg->isChecked(), FLoLimitBox->isChecked(),
              FHiLimitBox->isChecked()};
    ShowResult();
    FCopy->setEnabled(true);
}

void TStatData::ShowResult() {
    // The columns, captions and widths are rebuilt on every call from FShown.
    const std::vector<TStatColumn> columns = StatColumns(FShown);
    FList->clear();
    FList->setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const TStatColumn& c : columns)
        captions << Tr(c.Caption);
    FList->setHeaderLabels(captions);
    for (size_t i = 0; i < columns.size(); ++i)
        FList->setColumnWidth(static_cast<int>(i), columns[i].Width);
    const TRecFile* file = RecDoc();
    // Without a document or data, the header is shown without rows.
    if (file == nullptr || FResult.Data.empty())
        return;
    QList<QTreeWidgetItem*> items;
    for (const std::vector<std::string>& row : StatRows(*file, FResult, FShown)) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << QStr(cell);
        // All rows are collected first and added to the list in one call.
        items << new QTreeWidgetItem(cells);
    }
    FList->addTopLevelItems(items);
}

// Copies the same FResult and FShown the list shows, so the clipboard matches the last run.
void TStatData::CopyClick() {
    if (const TRecFile* file = RecDoc())
        QApplication::clipboard()->setText(QStr(StatCopyText(*file, FResult, FShown)));
}
