// TMergeFile ("Merge History File"): collects the folder of history files, the destination, the
// part to merge (all, before or after a reference time) and the reference time, and runs the merge
// (TRecFileMerge). The active document, unless it is a live recording, sets the dialog's folder,
// destination and reference time; it is the merge's reference file while it lies in the chosen
// folder, else the folder's first file is, and the dialog shows which. The default destination
// lies beside the source folder, never in it. After a merge the dialog reports the rows written
// and the gaps filled and offers to open the merged file.
#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTimeEdit;
class TDateTime;
class TRecFile;
enum TMergeRange : int;

class TMergeFile : public QDialog {
    Q_OBJECT
public:
    explicit TMergeFile(QWidget* aParent = nullptr);

    TRecFile* Data() const { return FData; }
    TMergeRange Range() const { return FRange; }
    TDateTime ReferTime() const;
    void SetReferTime(TDateTime aValue);
    void SetRange(TMergeRange aRange);

    // "...": the folder browser; a chosen folder replaces the source folder.
    void BrowseClick();
    // "&Merge": refuses an existing destination (the dialog stays); otherwise merges, shows the
    // message of a check that stopped it, and closes with OK either way.
    void MergeClick();
    // The merged file the user chose to open after a merge, else empty.
    QString OpenFile() const { return FOpenFile; }

private:
    TRecFile* FData = nullptr;
    TMergeRange FRange;
    QString FOpenFile;

    // The file that the merge will compare the others with, for the chosen folder.
    void ShowReferFile();

    QLineEdit* FSrcDir;
    QDateEdit* FReferDate;
    QTimeEdit* FReferTime;
    QRadioButton* FMergeAll;
    QRadioButton* FMergeBefore;
    QRadioButton* FMergeAfter;
    QLineEdit* FDestFile;
    QProgressBar* FProgress;
    QLabel* FReferFile;
};
