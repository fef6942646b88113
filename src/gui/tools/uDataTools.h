// The data tools as the main window opens them (statistics, accumulation report, file
// information, export, find, replace, go-to, merge), and the small things their dialogs share.
//
// Each Show… function creates its dialog on aDoc (null: the main window's active document),
// centres it on aParent (null: the main window), shows it modally, frees it and answers the
// dialog's result (QDialog::Accepted or Rejected). The dialogs are document dialogs: they work on
// the document they were created on.
#pragma once

class QDialog;
class QLabel;
class QLineEdit;
class QTreeWidget;
class TDocForm;
class QString;
class QWidget;
class TFindSet;
class TRecDocMgr;

int ShowStatData(TRecDocMgr* aDoc = nullptr, QWidget* aParent = nullptr);
int ShowSumData(TRecDocMgr* aDoc = nullptr, QWidget* aParent = nullptr);
// A document without channels or rows gets the message "Empty data file!" (with the application's
// title) instead of the dialog.
int ShowFileInfo(TRecDocMgr* aDoc = nullptr, QWidget* aParent = nullptr);
int ShowExcelExport(TRecDocMgr* aDoc = nullptr, QWidget* aParent = nullptr);
int ShowReplaceSet(TRecDocMgr* aDoc = nullptr, QWidget* aParent = nullptr);
int ShowGotoSet(TRecDocMgr* aDoc = nullptr, QWidget* aParent = nullptr);
// The merge works on a folder; the active document, when it lies there, is its reference file.
// Returns the merged file when the user chose to open it, else an empty text.
QString ShowMergeFile(QWidget* aParent = nullptr);

// The find dialog of aDoc: created on first use, kept and freed by the document, so that Find Next
// continues the last search. Null without a document.
TFindSet* GetFindSet(TRecDocMgr* aDoc);
// Shows aDoc's find dialog modally (a new search begins).
int ShowFindSet(TRecDocMgr* aDoc = nullptr, QWidget* aParent = nullptr);
// Find Next (F3): enabled when aDoc's find dialog can continue its search; continues it.
bool CanFindNext(TRecDocMgr* aDoc);
void FindNext(TRecDocMgr* aDoc);

// Shared by the dialogs.
// Centres aDialog on aParent (null: the main window), runs it modally and answers its result.
int ExecCentred(QDialog& aDialog, QWidget* aParent);
// The caption of a document dialog: aCaption translated, and on a recorder's document "%s %s %s"
// (translated) with the port's name, the recorder's name and that caption.
void SetDocCaption(QDialog* aDialog, const TRecDocMgr* aDoc, const char* aCaption);
// The row step in aEdit: trimmed (the edit shows the trimmed text), a whole number greater than 0.
// Otherwise "Please enter an integer greater than zero" in aForm's message box, the edit's text
// selected and focused, and false.
bool ReadStepEdit(TDocForm& aForm, QLineEdit* aEdit, int& aStep);
// A read-only report list of whole rows, named aName.
QTreeWidget* NewReportList(QWidget* aParent, const char* aName);
// The station's side banner in aLabel, scaled to the label's width; below the picture the label
// continues in the banner's last colour, however tall the dialog is.
void ShowSideBanner(QLabel* aLabel);
// aText, trimmed, as a finite number in the local number format or with a decimal point.
bool TextToFloat(const QString& aText, double& aValue);
