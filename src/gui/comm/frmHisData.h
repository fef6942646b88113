// THisData ("History Data"): the history files that the recorder of single-device mode keeps, the
// choice of files, of the time range to read from each and of the target names, and the download
// of the chosen files one after the other into history files of the station, with its progress.
//
// While the window exists the recorder is in history mode and the window is its progress target:
// the recorder's device events (list arrived, progress, hint, file complete, download ended) come
// here instead of the "Communication" window. Creation opens the recorder's link; destruction
// closes it, leaves history mode and hands the events back.
//
// The wire work is the recorder's (TKroHistory); the window drives it one file at a time: the
// next checked entry, its target (an absolute name as it is, any other in the "Save To" folder),
// the overwrite question, then StartDownload; "file complete" starts the next one.
//
// The entries of the list (TKroHistory::Files) are written by the recorder's link thread when a
// list arrives and read by it during a download. The window edits them only while neither runs:
// the list, the range panel and the buttons that change entries are disabled meanwhile.
#pragma once

#include "uKroDevice.h"

#include <QDialog>
#include <QIcon>

#include <string>
#include <vector>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QWidget;
struct TDevFileInfo;

class THisData : public QDialog, public TDeviceEventSink {
    Q_OBJECT
public:
    // The columns of the list.
    enum TColumn { hcIndex, hcStartTime, hcEndTime, hcStartRead, hcEndRead, hcSaveTo, hcCount };
    // The commands of the buttons (QActions named "HisSelectAll", "HisUpdate", "HisDownload",
    // "HisClose").
    enum TCommand { hsSelectAll, hsUpdate, hsDownload, hsClose, hsCount };

    // The window of aDevice (the recorder of single-device mode): history mode, the progress
    // target, the link opened. With no device the window stays empty.
    explicit THisData(TKroDevice* aDevice, QWidget* aParent = nullptr);
    ~THisData() override;

    TKroDevice* Device() const { return FDevice; }

    void DeviceEvent(TKroDevice& aDev, int aKind, int aValue, const std::string& aText) override;

    // "&Update": asks the recorder for its file list.
    void UpdateClick();
    // "&Download": the checked files, in list order.
    void DownloadClick();
    // "Select All": every file checked.
    void SelectAllClick();
    // "&Close": closes at once unless a download runs; then asks "Do you want to stop
    // downloading?" and on Yes ends it (what was received stays) and closes.
    void CloseClick();
    // Double click on a row: its check toggles.
    void ToggleRow(int aRow);
    // "|<-" and "->|": the selected entry reads from the file's first, or to its last time stamp.
    void FirstClick();
    void LastClick();
    // "...": the folder browser; the chosen folder becomes "Save To" and the setting "HisDir".
    void BrowseClick();
    // "&Rename": a name without the characters that cannot stand in a file name, as the prefix of
    // every target or as the selected entry's target.
    void RenameClick();

    // aText with / \ : ? * " < > | as blanks and without blanks at both ends.
    static QString CleanFileName(const QString& aText);

    // The "Save To" folder.
    std::string SaveDir() const;
    // Whether a download runs.
    bool Downloading() const { return FDownloading; }

    QTreeWidget* List() const { return FList; }
    QProgressBar* ProgressBar() const { return FProgress; }
    QLabel* Hint() const { return FHint; }
    QAction* Command(TCommand aCmd) const { return FCommands[aCmd]; }
    QPushButton* Button(TCommand aCmd) const { return FButtons[aCmd]; }
    QWidget* RangePanel() const { return FRangePanel; }
    QDateEdit* StartDate() const { return FStartDate; }
    QTimeEdit* StartTime() const { return FStartTime; }
    QDateEdit* EndDate() const { return FEndDate; }
    QTimeEdit* EndTime() const { return FEndTime; }
    QLineEdit* SaveTo() const { return FSaveTo; }

protected:
    bool event(QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    // Escape and the window's close button act as "&Close".
    void reject() override;

private:
    void CreateControls();
    void Retranslate();
    // Opens the recorder's link unless it is open; false (with the reason logged and in the hint,
    // and in a message box when aReport) when it cannot be opened.
    bool OpenLink(bool aReport);
    // The list from the recorder's entries; one row's texts and image.
    void FillList();
    void ShowRow(int aRow);
    // The range panel from the selected entry.
    void ShowSelected();
    void ReadRangeChanged(bool aBegin);
    // One step of the download: the next checked entry, its target, the overwrite question, the
    // start on the wire; the end when no entry is left.
    void NextFile();
    // Ends the download as the recorder's event 73 does.
    void EndDownload();
    void DownloadEnded();
    // Enables the controls from the state.
    void UpdateControls();
    int SelectedRow() const;
    TDevFileInfo* Entry(int aRow) const;
    std::vector<TDevFileInfo>* Files() const;

    TKroDevice* FDevice;
    bool FListing = false;     // a list request is on its way
    bool FDownloading = false; // a download runs
    bool FCanDownload = false; // "&Download" may be used once nothing runs
    bool FShowing = false;     // the pickers are being set from an entry
    bool FHoldHint = false;    // the hint shows how the last download ended
    bool FFirstShow = true;

    QIcon FUnchecked, FChecked;
    QTreeWidget* FList = nullptr;
    QWidget* FRangePanel = nullptr;
    QLabel* FStartLabel = nullptr;
    QLabel* FEndLabel = nullptr;
    QLabel* FSaveLabel = nullptr;
    QDateEdit* FStartDate = nullptr;
    QTimeEdit* FStartTime = nullptr;
    QDateEdit* FEndDate = nullptr;
    QTimeEdit* FEndTime = nullptr;
    QPushButton* FFirst = nullptr;
    QPushButton* FLast = nullptr;
    QLineEdit* FSaveTo = nullptr;
    QPushButton* FBrowse = nullptr;
    QPushButton* FRename = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FHint = nullptr;
    QAction* FCommands[hsCount] = {};
    QPushButton* FButtons[hsCount] = {};
};
