/*
 * Dialog that lists a recorder's history files and downloads the ticked ones one after another.
 * The user can also narrow each file's read range and name its target file. Construction puts the
 * device in history mode and registers this window, and the device reports back through
 * DeviceEvent: heListed refills the list, heFileDone starts NextFile, heEnded runs DownloadEnded,
 * and the progress events drive the bar and hint. FListing and FDownloading mark the two
 * asynchronous jobs. While either is set, UpdateControls disables the commands, the list and the
 * range panel, and each handler checks the flags again. The first listing starts on the first
 * show, and the destructor ends any history job and takes the device out of history mode.
 */
#include "frmHisData.h"

#include "uAppUtils.h"
#include "uFormRows.h"
#include "uGuiText.h"
#include "uKroEvents.h"
#include "uKroHistory.h"
#include "uMbLinker.h"
#include "uPickers.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const cIdent = "THisData";
constexpr int cLogCommEnd = 0x6860;
constexpr int cLogNextFile = 0x6861;
constexpr int cLogOpenFailed = 0x6862;

// The image index of a row (0 unchecked, 1 checked) is kept in the first column.
constexpr int cImageRole = Qt::UserRole;

// The column titles are indexed by the hc constants, and the command names and texts by the hs
// constants, so their order must follow those enums.
const char* const cColumns[THisData::hcCount] = {N_("Index"),      N_("Start Time"), N_("End Time"),
                                                 N_("Start Read"), N_("End Read"),   N_("Save To")};
const char* const cCommandNames[THisData::hsCount] = {"HisSelectAll", "HisUpdate", "HisDownload", "HisClose"};
const char* const cCommandTexts[THisData::hsCount] = {N_("Select All"), N_("&Update"), N_("&Download"),
                                                      N_("&Close")};

// The proposal of "&Rename": a file name, kept as it is in every language.
const char* const cRenameProposal = "HisData";

// The small image of a row: the style's check box, off or on.
QIcon CheckImage(QWidget* aWidget, bool aOn) {
    // The images are drawn with the current style's check box primitive, so they match real check
    // boxes: 16 px with a 1 px transparent border.
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionButton option;
    option.rect = QRect(1, 1, 14, 14);
    option.state = QStyle::State_Enabled | (aOn ? QStyle::State_On : QStyle::State_Off);
    aWidget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, aWidget);
    return QIcon(image);
}

QString TimeText(TDateTime aTime) {
    return QStr(aTime.ToText());
}

} // namespace

THisData::THisData(TKroDevice* aDevice, QWidget* aParent) : QDialog(aParent), FDevice(aDevice) {
    setObjectName("HisData");
    CreateControls();
    Retranslate();
    // The save folder comes from "ExeSet"/"HisDir", falling back to "Data" under the application
    // folder.
    FSaveTo->setText(QStr(AppIni().ReadString("ExeSet", "HisDir", GetAppDir() + "Data")));
    UpdateControls();
    // The size is fixed after Retranslate, so it fits the translated texts.
    setFixedSize(sizeHint());
    // Without a device the dialog still opens, but UpdateControls leaves only Close enabled.
    if (FDevice == nullptr)
        return;
    // The order matters: the device is reset and switched to history mode, then this window is
    // registered to receive DeviceEvent, then the link is opened. Opening passes false, so a
    // failure shows only in the hint, without a message box.
    FDevice->ResetStates();
    FDevice->SetHistMode(true);
    FDevice->SetHistWindow(this);
    OpenLink(false);
}

THisData::~THisData() {
    if (FDevice == nullptr)
        return;
    // A download still running keeps what it received, as a cancel does.
    FDevice->History().End();
    // Unregistering the window last stops device events from reaching this dialog once it is gone.
    FDevice->SetActive(false);
    FDevice->SetHistMode(false);
    FDevice->SetHistWindow(nullptr);
}

void THisData::CreateControls() {
    // Both row images are built once and shared by all rows.
    FUnchecked = CheckImage(this, false);
    FChecked = CheckImage(this, true);

    FList = Named(new QTreeWidget(this), "FileList");
    FList->setColumnCount(hcCount);
    FList->setRootIsDecorated(false);
    FList->setItemsExpandable(false);
    FList->setUniformRowHeights(true);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setAllColumnsShowFocus(true);
    FList->setMinimumSize(760, 220);
    const int widths[hcCount] = {60, 140, 140, 140, 140, 120};
    for (int c = 0; c < hcCount; ++c)
        FList->setColumnWidth(c, widths[c]);
    FList->header()->setStretchLastSection(true);
    // A double click toggles the tick of that row.
    connect(FList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* aItem) { ToggleRow(FList->indexOfTopLevelItem(aItem)); });
    // Changing the selection loads the row's read range into the pickers and re-evaluates whether
    // the range panel is enabled.
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] {
        ShowSelected();
        UpdateControls();
    });

    FRangePanel = Named(new QWidget(this), "RangePanel");
    FStartLabel = new QLabel(FRangePanel);
    FEndLabel = new QLabel(FRangePanel);
    FSaveLabel = new QLabel(FRangePanel);
    FStartDate = Named(NewDatePicker(FRangePanel), "StartDate");
    FStartTime = Named(NewTimePicker(FRangePanel), "StartTime");
    FEndDate = Named(NewDatePicker(FRangePanel), "EndDate");
    FEndTime = Named(NewTimePicker(FRangePanel), "EndTime");
    FFirst = Named(new QPushButton("|<-", FRangePanel), "FirstButton");
    FLast = Named(new QPushButton("->|", FRangePanel), "LastButton");
    FSaveTo = Named(new QLineEdit(FRangePanel), "SaveTo");
    FSaveTo->setReadOnly(true);
    FBrowse = Named(new QPushButton("...", FRangePanel), "BrowseButton");
    FRename = Named(new QPushButton(FRangePanel), "RenameButton");
    // These buttons are not auto-default, so Enter does not press them.
    for (QPushButton* b : {FFirst, FLast, FBrowse, FRename})
        b->setAutoDefault(false);
    // Each picker change is routed to ReadRangeChanged. FShowing drops the changes caused by
    // ShowSelected itself.
    connect(FStartDate, &QDateEdit::dateChanged, this, [this] { ReadRangeChanged(true); });
    connect(FStartTime, &QTimeEdit::timeChanged, this, [this] { ReadRangeChanged(true); });
    connect(FEndDate, &QDateEdit::dateChanged, this, [this] { ReadRangeChanged(false); });
    connect(FEndTime, &QTimeEdit::timeChanged, this, [this] { ReadRangeChanged(false); });
    connect(FFirst, &QPushButton::clicked, this, &THisData::FirstClick);
    connect(FLast, &QPushButton::clicked, this, &THisData::LastClick);
    connect(FBrowse, &QPushButton::clicked, this, &THisData::BrowseClick);
    connect(FRename, &QPushButton::clicked, this, &THisData::RenameClick);

    auto* range = new QGridLayout(FRangePanel);
    range->setContentsMargins(0, 0, 0, 0);
    range->addWidget(FStartLabel, 0, 0, 1, 3);
    range->addWidget(FStartDate, 1, 0);
    range->addWidget(FStartTime, 1, 1);
    range->addWidget(FFirst, 1, 2);
    range->addWidget(FEndLabel, 0, 4, 1, 3);
    range->addWidget(FEndDate, 1, 4);
    range->addWidget(FEndTime, 1, 5);
    range->addWidget(FLast, 1, 6);
    range->setColumnMinimumWidth(3, 24);
    range->addWidget(FSaveLabel, 2, 0, 1, 3);
    auto* save = new QHBoxLayout;
    save->addWidget(FSaveTo, 1);
    save->addWidget(FBrowse);
    save->addSpacing(16);
    save->addWidget(FRename);
    range->addLayout(save, 3, 0, 1, 7);
    range->setColumnStretch(7, 1);

    FProgress = Named(new QProgressBar(this), "ProgressBar");
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FHint = Named(new QLabel(this), "Hint");

    // The slots follow the hs order, as cCommandNames and cCommandTexts do.
    void (THisData::*const slots[hsCount])() = {&THisData::SelectAllClick, &THisData::UpdateClick,
                                                &THisData::DownloadClick, &THisData::CloseClick};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < hsCount; ++i) {
        auto* action = new QAction(this);
        action->setObjectName(cCommandNames[i]);
        addAction(action);
        connect(action, &QAction::triggered, this, slots[i]);
        auto* button = new QPushButton(this);
        button->setObjectName(QString(cCommandNames[i]) + "Button");
        button->setAutoDefault(false);
        // Each button only triggers its action, and the action's enabled state is mirrored onto
        // the button, so UpdateControls needs to switch only the actions.
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
        buttons->addWidget(button);
        FCommands[i] = action;
        FButtons[i] = button;
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FList, 1);
    layout->addWidget(FRangePanel);
    layout->addSpacing(6);
    layout->addWidget(FProgress);
    layout->addWidget(FHint);
    layout->addLayout(buttons);
}

void THisData::Retranslate() {
    setWindowTitle(Tr("History Data"));
    QStringList headers;
    for (const char* column : cColumns)
        headers << Tr(column);
    FList->setHeaderLabels(headers);
    FStartLabel->setText(Tr("Start Read"));
    FEndLabel->setText(Tr("End Read"));
    FSaveLabel->setText(Tr("Save To"));
    FRename->setText(Tr("&Rename"));
    for (int i = 0; i < hsCount; ++i) {
        FCommands[i]->setText(Tr(cCommandTexts[i]));
        // Button texts are copied from the translated action texts.
        FButtons[i]->setText(FCommands[i]->text());
    }
}

bool THisData::event(QEvent* aEvent) {
    // This runs at construction and again whenever the language changes; the event is consumed
    // here.
    if (aEvent->type() == WM_LANG_CHANGED) {
        Retranslate();
        return true;
    }
    return QDialog::event(aEvent);
}

void THisData::showEvent(QShowEvent* aEvent) {
    QDialog::showEvent(aEvent);
    // Only the first show requests a listing; later shows keep the current list.
    if (FFirstShow) {
        FFirstShow = false;
        UpdateClick();
    }
}

// ---- the recorder ----

bool THisData::OpenLink(bool aReport) {
    // Returns true at once when both link and device are active. Otherwise it activates the link
    // and re-reads both states, because activation can return without the device becoming active.
    // An exception is logged, put in the hint and, with aReport, also shown in a message box.
    TModbusLinker* link = FDevice != nullptr ? FDevice->Linker() : nullptr;
    if (link == nullptr)
        return false;
    if (link->Active() && FDevice->Active())
        return true;
    try {
        link->SetActive(true);
    } catch (const std::exception& e) {
        LogEvent(cLogOpenFailed, cIdent, lkError, e.what());
        FHint->setText(QStr(e.what()));
        if (aReport)
            ShowMsg(this, e.what(), mbOK | mbIconError);
        return false;
    }
    return link->Active() && FDevice->Active();
}

void THisData::DeviceEvent(TKroDevice& /*aDev*/, int aKind, int aValue, const std::string& aText) {
    switch (aKind) {
    case dePgbMax:
        FProgress->setMaximum(aValue);
        break;
    case dePgbPos:
        // Positions are clamped to the bar's range, so a position past the maximum shows as full.
        FProgress->setValue(std::clamp(aValue, FProgress->minimum(), FProgress->maximum()));
        break;
    case dePgbHint:
        // The outcome of the last download stays in view: an idle recorder's heartbeat request
        // would otherwise replace it a few seconds later.
        if (!FHoldHint)
            FHint->setText(QStr(aText));
        break;
    case dePgbShow:
        // Whoever created the window shows it; the recorder's stop closes it.
        if (aValue == 0 && isVisible())
            QDialog::reject();
        break;
    case heListed:
        FListing = false;
        // A fresh list offers nothing to download until a row is ticked or Select All is used.
        FCanDownload = false;
        FillList();
        UpdateControls();
        break;
    case heFileDone:
        // heFileDone is ignored unless a download is running.
        if (FDownloading)
            NextFile();
        break;
    case heEnded:
        DownloadEnded();
        break;
    default:
        break;
    }
}

std::vector<TDevFileInfo>* THisData::Files() const {
    // Rows of FList index this vector directly, so row i shows file i.
    return FDevice != nullptr ? &FDevice->History().Files() : nullptr;
}

TDevFileInfo* THisData::Entry(int aRow) const {
    std::vector<TDevFileInfo>* files = Files();
    // A row of -1 (no selection) or past the end yields nullptr.
    if (files == nullptr || aRow < 0 || aRow >= static_cast<int>(files->size()))
        return nullptr;
    return &(*files)[static_cast<size_t>(aRow)];
}

int THisData::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = FList->selectedItems();
    return selected.isEmpty() ? -1 : FList->indexOfTopLevelItem(selected.first());
}

// ---- the list ----

void THisData::UpdateClick() {
    if (FDevice == nullptr || FListing || FDownloading || !OpenLink(true))
        return;
    // FListing is set before ksHistFirst is posted and is cleared by heListed or DownloadEnded.
    // Clearing FHoldHint lets progress hints replace the last download's outcome.
    FListing = true;
    FHoldHint = false;
    UpdateControls();
    FDevice->PostCmd(ksHistFirst);
}

void THisData::FillList() {
    FList->clear();
    const std::vector<TDevFileInfo>* files = Files();
    const int count = files != nullptr ? static_cast<int>(files->size()) : 0;
    for (int i = 0; i < count; ++i) {
        auto* item = new QTreeWidgetItem(FList);
        // The Index column counts from 1, while rows and files count from 0.
        item->setText(hcIndex, QString::number(i + 1));
        ShowRow(i);
    }
    ShowSelected();
}

void THisData::ShowRow(int aRow) {
    const TDevFileInfo* entry = Entry(aRow);
    QTreeWidgetItem* item = FList->topLevelItem(aRow);
    if (entry == nullptr || item == nullptr)
        return;
    item->setIcon(hcIndex, entry->Checked ? FChecked : FUnchecked);
    // The image index 0 or 1 is stored beside the icon under cImageRole.
    item->setData(hcIndex, cImageRole, entry->Checked ? 1 : 0);
    item->setText(hcStartTime, TimeText(entry->FileBegin));
    item->setText(hcEndTime, TimeText(entry->FileEnd));
    item->setText(hcStartRead, TimeText(entry->ReadBegin));
    item->setText(hcEndRead, TimeText(entry->ReadEnd));
    item->setText(hcSaveTo, QStr(entry->SaveFile));
}

void THisData::ToggleRow(int aRow) {
    TDevFileInfo* entry = Entry(aRow);
    if (entry == nullptr || FDownloading || FListing)
        return;
    entry->Checked = !entry->Checked;
    ShowRow(aRow);
    // Any toggle, on or off, sets FCanDownload.
    FCanDownload = true;
    UpdateControls();
}

void THisData::SelectAllClick() {
    std::vector<TDevFileInfo>* files = Files();
    if (files == nullptr || FDownloading || FListing)
        return;
    for (int i = 0; i < static_cast<int>(files->size()); ++i) {
        (*files)[static_cast<size_t>(i)].Checked = true;
        ShowRow(i);
    }
    // An empty list leaves Download disabled.
    FCanDownload = !files->empty();
    UpdateControls();
}

// ---- the range panel ----

void THisData::ShowSelected() {
    const TDevFileInfo* entry = Entry(SelectedRow());
    if (entry == nullptr)
        return;
    // FShowing blocks ReadRangeChanged while SetPickerDateTime changes the four pickers, which
    // would otherwise write the half-updated range back.
    FShowing = true;
    SetPickerDateTime(FStartDate, FStartTime, entry->ReadBegin);
    SetPickerDateTime(FEndDate, FEndTime, entry->ReadEnd);
    FShowing = false;
}

void THisData::ReadRangeChanged(bool aBegin) {
    const int row = SelectedRow();
    TDevFileInfo* entry = Entry(row);
    if (FShowing || entry == nullptr || FDownloading)
        return;
    TDateTime value = aBegin ? PickerDateTime(FStartDate, FStartTime) : PickerDateTime(FEndDate, FEndTime);
    // The value is clamped into the file's own span. For example, with a file from 10:00 to 11:00,
    // an end picked at 11:30 becomes 11:00. The max keeps std::clamp's bounds ordered for a file
    // whose end precedes its begin.
    value = std::clamp(value, entry->FileBegin, std::max(entry->FileBegin, entry->FileEnd));
    (aBegin ? entry->ReadBegin : entry->ReadEnd) = value;
    ShowRow(row);
    // This pushes the clamped value back into the pickers.
    ShowSelected();
}

void THisData::FirstClick() {
    const int row = SelectedRow();
    if (TDevFileInfo* entry = Entry(row); entry != nullptr && !FDownloading) {
        // FirstClick resets the read start to the file's start; LastClick sets the read end to the
        // file's end.
        entry->ReadBegin = entry->FileBegin;
        ShowRow(row);
        ShowSelected();
    }
}

void THisData::LastClick() {
    const int row = SelectedRow();
    if (TDevFileInfo* entry = Entry(row); entry != nullptr && !FDownloading) {
        entry->ReadEnd = entry->FileEnd;
        ShowRow(row);
        ShowSelected();
    }
}

std::string THisData::SaveDir() const {
    return StdStr(FSaveTo->text());
}

void THisData::BrowseClick() {
    std::string folder;
    // A cancelled or empty choice keeps the folder. A chosen folder is saved to the settings at
    // once.
    if (!SelectFolder(this, "", "", folder) || folder.empty())
        return;
    FSaveTo->setText(QStr(folder));
    AppIni().WriteString("ExeSet", "HisDir", folder);
}

QString THisData::CleanFileName(const QString& aText) {
    QString name = aText;
    // Characters that Windows forbids in file names become spaces and the result is trimmed, so
    // "a/b?" becomes "a b".
    for (QChar& ch : name)
        if (QStringLiteral("/\\:?*\"<>|").contains(ch))
            ch = ' ';
    return name.trimmed();
}

void THisData::RenameClick() {
    std::vector<TDevFileInfo>* files = Files();
    if (files == nullptr || FDownloading || FListing)
        return;
    QString name;
    // The question repeats until the cleaned name is not empty; Cancel leaves every name as it
    // was.
    while (name.isEmpty()) {
        std::string answer = cRenameProposal;
        if (!InputText(StdStr(windowTitle()), TranslateText("Please input new name"), answer))
            return;
        name = CleanFileName(QStr(answer));
    }
    if (ShowMsg(this, TranslateText("Apply to all as prefix?"), mbYesNo | mbIconQuestion) == idYes) {
        for (size_t i = 0; i < files->size(); ++i)
            (*files)[i].SaveFile = StdStr(name) + std::to_string(i) + ".NHD";
        for (int i = 0; i < static_cast<int>(files->size()); ++i)
            ShowRow(i);
        return;
    }
    const int row = SelectedRow();
    if (TDevFileInfo* entry = Entry(row)) {
        // Only the selected row is renamed, with any extension replaced, so "Log.txt" becomes
        // "Log.NHD". Without a selection nothing changes.
        entry->SaveFile = fs::path(StdStr(name)).replace_extension(".NHD").string();
        ShowRow(row);
    }
}

// ---- the download ----

void THisData::DownloadClick() {
    std::vector<TDevFileInfo>* files = Files();
    if (files == nullptr || files->empty() || FDownloading || FListing || !OpenLink(true))
        return;
    // The flag is set before UpdateControls so the controls are locked before the first file
    // starts.
    FDownloading = true;
    FHoldHint = false;
    UpdateControls();
    FDevice->History().ResetFid();
    NextFile();
}

void THisData::NextFile() {
    TKroHistory& hist = FDevice->History();
    try {
        // NextFile is called once from DownloadClick and then after each heFileDone, so files are
        // fetched strictly one at a time.
        const TDevFileInfo* entry = hist.NextFileInfo();
        if (entry == nullptr) {
            // With no file left, the device is stopped and "Download is finished" is held in the
            // hint against later progress hints.
            FDevice->ExecCmd(ksStopped);
            FDownloading = false;
            FHint->setText(Tr("Download is finished"));
            FHoldHint = true;
            UpdateControls();
            return;
        }
        const std::string dir = SaveDir();
        // A folder that cannot be created throws here and ends the download in the handler below.
        fs::create_directories(dir);
        const std::string name = HistTargetName(dir, entry->SaveFile);
        // Refusing to overwrite ends the whole download; the file is not skipped.
        if (fs::exists(name) && ShowMsg(this, name + "\n" + TranslateText("File is exist, overwrite it?"),
                                        mbYesNo | mbIconQuestion) != idYes) {
            EndDownload();
            return;
        }
        FProgress->setValue(0);
        hist.StartDownload(name);
    } catch (const std::exception& e) {
        LogEvent(cLogNextFile, cIdent, lkExcept, std::string("NextFile except: ") + e.what());
        FHint->setText(QStr(e.what()));
        // A target that cannot be made ends the download rather than leaving it waiting for a file
        // that never starts.
        EndDownload();
    }
}

void THisData::EndDownload() {
    // An active device is sent keHistEnded; otherwise DownloadEnded runs directly.
    if (FDevice->Active())
        FDevice->PostEvt(keHistEnded);
    else
        DownloadEnded();
}

void THisData::DownloadEnded() {
    LogEvent(cLogCommEnd, cIdent, lkInfo, "comm is end");
    // Why it ended (refused, partial, a target that could not be made) is the hint now.
    FHoldHint = FDownloading;
    FDownloading = false;
    FListing = false;
    const std::vector<TDevFileInfo>* files = Files();
    // After a download, Download is offered again whenever the list has files.
    FCanDownload = files != nullptr && !files->empty();
    UpdateControls();
}

void THisData::CloseClick() {
    if (FDownloading) {
        // Answering No keeps the dialog open and the download running. Yes ends the history job
        // synchronously through ExecCmd.
        if (ShowMsg(this, TranslateText("Do you want to stop downloading?"), mbYesNo | mbIconQuestion) !=
            idYes)
            return;
        FDevice->ExecCmd(keHistEnded);
        FDownloading = false;
    }
    // QDialog::reject is called directly because this class's reject calls CloseClick, and calling
    // it here would recurse.
    QDialog::reject();
}

void THisData::reject() {
    // Escape and the window's close button come here, so they ask the same question during a
    // download.
    CloseClick();
}

void THisData::UpdateControls() {
    const bool busy = FListing || FDownloading;
    const bool device = FDevice != nullptr;
    FCommands[hsUpdate]->setEnabled(device && !busy);
    FCommands[hsSelectAll]->setEnabled(device && !busy);
    // Download needs a device, no running job, FCanDownload and at least one row. Close is always
    // enabled, and the range panel also needs a selected row.
    FCommands[hsDownload]->setEnabled(device && !busy && FCanDownload && FList->topLevelItemCount() > 0);
    FCommands[hsClose]->setEnabled(true);
    FList->setEnabled(!busy);
    FRangePanel->setEnabled(!busy && SelectedRow() >= 0);
}
