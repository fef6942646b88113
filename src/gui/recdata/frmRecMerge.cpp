/*
 * Builds and runs the "Merge History File" dialog. The constructor first takes the source folder
 * and destination from the configured history folder. When the active document is not a live
 * recording, it replaces them with that document's folder and a name built from the document's
 * name, and takes the document's start time as the reference time. The radio buttons call
 * SetRange, which moves the reference time to the reference file's end or start. Editing the
 * folder updates the label that names the reference file. MergeClick hands the folder, range, time
 * and document to TRecFileMerge, feeds its progress into the bar and keeps the file to open in
 * FOpenFile.
 */
#include "frmRecMerge.h"

#include "frmChildView.h"
#include "uAppUtils.h"
#include "uGuiText.h"
#include "uPickers.h"
#include "uRecFile.h"
#include "uRecFileMerge.h"
#include "uRecView.h"
#include "uTimeRangeBox.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const char* const cIdent = "TMergeFile";
constexpr int cLogMergeFailed = 0x2510;

// The start or end time of a file, or aDefault when its header holds no valid time.
TDateTime FileTime(const TRecFile& aFile, bool aStart, TDateTime aDefault) {
    // Either header time may fail to convert. The caught conversion error returns aDefault
    // instead, so a damaged header leaves the picker's current value in place and does not stop
    // the dialog.
    try {
        return aStart ? aFile.GetStartTime() : aFile.GetEndTime();
    } catch (const EConvertError&) {
        return aDefault;
    }
}

// The destination of a merge of the folder aSrcDir: aName beside the folder, so that it never
// lies among the sources (a later merge of the folder would take it as one); without a folder
// just aName.
QString DestBeside(const QString& aSrcDir, const QString& aName) {
    if (aSrcDir.isEmpty())
        return aName;
    // Example: "/data/his/" cleans to "/data/his", its parent is "/data", and the result is
    // "/data/HisDataMerged.NHD" in native separators.
    const QString dir = QDir::cleanPath(QDir(aSrcDir).absolutePath());
    const QString parent = QFileInfo(dir).absolutePath();
    // The root has no folder beside it; the merge still never takes its destination as a source.
    return QDir::toNativeSeparators(QDir(parent == dir ? dir : parent).filePath(aName));
}

} // namespace

TMergeFile::TMergeFile(QWidget* aParent)
    : QDialog(aParent != nullptr ? aParent : MainWindowWidget()), FRange(mrAll) {
    setObjectName("MergeFile");
    setWindowTitle(Tr("Merge History File"));

    FSrcDir = new QLineEdit(this);
    FSrcDir->setObjectName("cSrcDir");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("BrowseButton");
    browse->setAutoDefault(false);
    browse->setMaximumWidth(32);
    FReferDate = NewDatePicker(this);
    FReferDate->setObjectName("cReferDate");
    FReferTime = NewTimePicker(this);
    FReferTime->setObjectName("cReferTime");
    FitPickers(FReferDate, FReferTime);
    FMergeAll = new QRadioButton(Tr("Merge all history files"), this);
    FMergeAll->setObjectName("cMergeAll");
    FMergeAll->setChecked(true);
    FMergeBefore = new QRadioButton(Tr("Merge history files before Refer Time"), this);
    FMergeBefore->setObjectName("cMergeBefore");
    FMergeAfter = new QRadioButton(Tr("Merge history files after Refer Time"), this);
    FMergeAfter->setObjectName("cMergeAfter");
    FDestFile = new QLineEdit(this);
    FDestFile->setObjectName("cDestFile");
    FDestFile->setMinimumWidth(360);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName("ProgressBar1");
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FReferFile = new QLabel(this);
    FReferFile->setObjectName("cReferFile");
    auto* merge = new QPushButton(Tr("&Merge"), this);
    merge->setObjectName("MergeButton");
    merge->setDefault(true);
    auto* cancel = new QPushButton(Tr("&Cancel"), this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);

    auto* src = new QHBoxLayout;
    src->addWidget(FSrcDir, 1);
    src->addWidget(browse);
    auto* refer = new QHBoxLayout;
    refer->addWidget(FReferDate);
    refer->addWidget(FReferTime);
    refer->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(merge);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr("Source Directory"), this));
    layout->addLayout(src);
    layout->addWidget(FReferFile);
    layout->addWidget(new QLabel(Tr("Refer Time"), this));
    layout->addLayout(refer);
    layout->addWidget(FMergeAll);
    layout->addWidget(FMergeBefore);
    layout->addWidget(FMergeAfter);
    layout->addWidget(new QLabel(Tr("Destation File Name"), this));
    layout->addWidget(FDestFile);
    layout->addWidget(FProgress);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &TMergeFile::BrowseClick);
    // Each edit of the folder text works out again which file is the reference.
    connect(FSrcDir, &QLineEdit::textChanged, this, &TMergeFile::ShowReferFile);
    connect(FMergeAll, &QRadioButton::clicked, this, [this] { SetRange(mrAll); });
    connect(FMergeBefore, &QRadioButton::clicked, this, [this] { SetRange(mrBefore); });
    connect(FMergeAfter, &QRadioButton::clicked, this, [this] { SetRange(mrAfter); });
    connect(merge, &QPushButton::clicked, this, &TMergeFile::MergeClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // When AppStarted() is false the ini file is not read; the folder stays empty and the
    // destination is just the bare name.
    const QString hisDir = AppStarted() ? QStr(AppIni().ReadString("ExeSet", "HisDir", "")) : QString();
    FSrcDir->setText(hisDir);
    FDestFile->setText(DestBeside(hisDir, "HisDataMerged.NHD"));
    // The current time is the reference time unless the active document gives its start time
    // below.
    SetReferTime(TDateTime::Now());
    // The active document, unless it is being recorded, is the reference of the merge.
    TRecDocMgr* doc = DocHost().ActiveDoc();
    if (doc != nullptr && !doc->IsReal()) {
        // FData points at the document's own data. SetRange, ShowReferFile and MergeClick use it
        // later.
        FData = &doc->Data();
        const QFileInfo info(QStr(FData->FileName()));
        FSrcDir->setText(QDir::toNativeSeparators(info.absolutePath()));
        // Example: a document "/data/his/Run1.NHD" gives the folder "/data/his" and the
        // destination "/data/Run1Merged.NHD".
        FDestFile->setText(DestBeside(info.absolutePath(), info.completeBaseName() + "Merged.NHD"));
        // The time just set is the fallback if the header's start time does not convert.
        SetReferTime(FileTime(*FData, true, ReferTime()));
    }
    // setText emits textChanged only when the text differs, so this call makes sure the label
    // reflects FData even when the folder text did not change.
    ShowReferFile();
}

void TMergeFile::ShowReferFile() {
    // With no document an empty file name is passed. An empty result shows as "(none)" with an
    // empty tooltip.
    const std::string refer =
        TRecFileMerge::ReferFileName(FData != nullptr ? FData->FileName() : "", StdStr(FSrcDir->text()));
    const QString name = refer.empty() ? Tr("(none)") : QFileInfo(QStr(refer)).fileName();
    // The label shows only the file's name; the full path goes into the tooltip.
    FReferFile->setText(QStr(FillText(TranslateText("Reference file: %s"), {StdStr(name)})));
    FReferFile->setToolTip(QStr(refer));
}

TDateTime TMergeFile::ReferTime() const {
    return PickerDateTime(FReferDate, FReferTime);
}

void TMergeFile::SetReferTime(TDateTime aValue) {
    SetPickerDateTime(FReferDate, FReferTime, aValue);
}

void TMergeFile::SetRange(TMergeRange aRange) {
    FRange = aRange;
    (aRange == mrBefore ? FMergeBefore : aRange == mrAfter ? FMergeAfter : FMergeAll)->setChecked(true);
    // Before the reference file's end, or after its start: all of it by default.
    if (FData != nullptr && aRange != mrAll)
        SetReferTime(FileTime(*FData, aRange == mrAfter, ReferTime()));
}

void TMergeFile::BrowseClick() {
    std::string folder;
    // A cancelled browser or an empty choice leaves the folder text as it was.
    if (SelectFolder(this, "", StdStr(FSrcDir->text()), folder) && !folder.empty())
        FSrcDir->setText(QStr(folder));
}

void TMergeFile::MergeClick() {
    const std::string destFile = StdStr(FDestFile->text());
    // An existing destination is the only outcome that returns without accept, so the user can
    // type another name.
    if (QFileInfo::exists(FDestFile->text())) {
        ShowMsg(this, TranslateText(cMsgMergeDestExists), mbOK);
        return;
    }
    TRecFileMerge merge;
    // For each file name the merge asks about, the callback returns the data of the document that
    // FindRecDoc finds for that name, or null.
    merge.SetOnGetOpened([](const std::string& aFileName) -> TRecFile* {
        TRecDocMgr* doc = FindRecDoc(aFileName);
        return doc != nullptr ? &doc->Data() : nullptr;
    });
    merge.SetRange(FRange);
    merge.SetReferTime(ReferTime());
    merge.SetOnProgress([this](int aPosition) {
        FProgress->setValue(aPosition);
        // User input is excluded while events are processed, so clicks and keys are not handled
        // during the merge; repaints still are.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    try {
        const TMergeResult result = merge.MergeSrcFiles(FData, StdStr(FSrcDir->text()), destFile);
        if (result.Done()) {
            // The message is the merge's own report, a blank line, then the translated question.
            const std::string question = result.Text() + "\r\n\r\n" + TranslateText("Open the merged file?");
            if (ShowMsg(this, question, mbYesNo | mbIconQuestion) == idYes)
                FOpenFile = QStr(destFile);
        } else if (const std::string text = result.Text(); !text.empty()) {
            ShowMsg(this, text, mbOK);
        }
    } catch (const std::exception& e) {
        // A source that cannot be read or a destination that cannot be written ends the merge.
        LogEvent(cLogMergeFailed, cIdent, lkError, std::string("Merge failed: ") + e.what());
        ShowMsg(this, e.what(), mbOK | mbIconError);
    }
    // Reached after a finished merge, a check that stopped it and a thrown error alike, so all
    // three close the dialog with OK.
    accept();
}
