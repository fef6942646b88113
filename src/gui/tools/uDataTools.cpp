/*
 * Opens the data-tool dialogs on a document and holds helpers those dialogs share. Most Show
 * functions go through ShowDocDialog, which resolves a null document to the main window's active
 * one, builds the dialog on the stack and runs it through ExecCentred, so the dialog is freed when
 * the call returns. The find dialog differs: GetFindSet creates it on the heap once per document
 * and parks it in the document inside a TFindSetHolder, so Find Next reaches the same dialog and
 * its search state.
 */
#include "uDataTools.h"

#include "frmChildView.h"
#include "frmExcelExport.h"
#include "frmFileInfo.h"
#include "frmFindSet.h"
#include "frmGotoSet.h"
#include "frmRecMerge.h"
#include "frmReplaceSet.h"
#include "frmStatData.h"
#include "frmSumData.h"
#include "uBanners.h"
#include "uGuiHooks.h"
#include "uGuiText.h"
#include "uRangeCheck.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTreeWidget>

#include <cmath>

namespace {

// The document keeps its find dialog through this: the dialog is a window of the main window, so
// whichever of the two goes first, the other must not free it again.
class TFindSetHolder : public TDocAttachment {
public:
    explicit TFindSetHolder(TFindSet* aDialog) : FDialog(aDialog) {}
    ~TFindSetHolder() override { delete FDialog.data(); }
    TFindSet* Dialog() const { return FDialog.data(); }

private:
    // QPointer becomes null once the dialog is deleted elsewhere, so the destructor's delete then
    // does nothing and Dialog() answers null.
    QPointer<TFindSet> FDialog;
};

TRecDocMgr* DocOrActive(TRecDocMgr* aDoc) {
    return aDoc != nullptr ? aDoc : DocHost().ActiveDoc();
}

template <class T>
int ShowDocDialog(TRecDocMgr* aDoc, QWidget* aParent) {
    TRecDocMgr* doc = DocOrActive(aDoc);
    if (doc == nullptr)
        return QDialog::Rejected;
    T dialog(aParent, doc);
    return ExecCentred(dialog, aParent);
}

} // namespace

int ExecCentred(QDialog& aDialog, QWidget* aParent) {
    QWidget* parent = aParent != nullptr ? aParent : MainWindowWidget();
    // Sizing first makes rect().center() the final centre; e.g. a 400x300 dialog has centre
    // (199,149), so on a parent centred at (800,500) it moves to (601,351).
    aDialog.adjustSize();
    if (parent != nullptr)
        aDialog.move(parent->geometry().center() - aDialog.rect().center());
    return aDialog.exec();
}

int ShowStatData(TRecDocMgr* aDoc, QWidget* aParent) {
    return ShowDocDialog<TStatData>(aDoc, aParent);
}

int ShowSumData(TRecDocMgr* aDoc, QWidget* aParent) {
    return ShowDocDialog<TSumDataView>(aDoc, aParent);
}

int ShowFileInfo(TRecDocMgr* aDoc, QWidget* aParent) {
    TRecDocMgr* doc = DocOrActive(aDoc);
    if (doc == nullptr)
        return QDialog::Rejected;
    if (doc->Data().ChanCount() == 0 || doc->Data().RowCount() == 0) {
        ShowMsg(aParent != nullptr ? aParent : MainWindowWidget(), TranslateText("Empty data file!"), mbOK);
        return QDialog::Rejected;
    }
    return ShowDocDialog<TFileInfo>(doc, aParent);
}

int ShowExcelExport(TRecDocMgr* aDoc, QWidget* aParent) {
    return ShowDocDialog<TExportSet>(aDoc, aParent);
}

int ShowReplaceSet(TRecDocMgr* aDoc, QWidget* aParent) {
    return ShowDocDialog<TReplaceSet>(aDoc, aParent);
}

int ShowGotoSet(TRecDocMgr* aDoc, QWidget* aParent) {
    return ShowDocDialog<TGotoSet>(aDoc, aParent);
}

QString ShowMergeFile(QWidget* aParent) {
    TMergeFile dialog(aParent);
    ExecCentred(dialog, aParent);
    // The exec result is ignored; only the returned file name tells the caller whether to open
    // something.
    return dialog.OpenFile();
}

TFindSet* GetFindSet(TRecDocMgr* aDoc) {
    if (aDoc == nullptr)
        return nullptr;
    // A holder whose dialog has been deleted, or an attachment of another type, falls through, and
    // a new dialog with a new holder replaces it.
    if (auto* holder = dynamic_cast<TFindSetHolder*>(aDoc->FindSet()); holder != nullptr && holder->Dialog())
        return holder->Dialog();
    auto* dialog = new TFindSet(nullptr, aDoc);
    aDoc->SetFindSet(std::make_unique<TFindSetHolder>(dialog));
    return dialog;
}

int ShowFindSet(TRecDocMgr* aDoc, QWidget* aParent) {
    TFindSet* dialog = GetFindSet(DocOrActive(aDoc));
    return dialog != nullptr ? ExecCentred(*dialog, aParent) : int(QDialog::Rejected);
}

bool CanFindNext(TRecDocMgr* aDoc) {
    // Asking must not create the dialog of every document that becomes active.
    if (aDoc == nullptr || aDoc->FindSet() == nullptr)
        return false;
    // Past the check FindSet() is set, so GetFindSet only creates a dialog here when the kept one
    // has been deleted.
    TFindSet* dialog = GetFindSet(aDoc);
    return dialog != nullptr && dialog->CanNext();
}

void FindNext(TRecDocMgr* aDoc) {
    if (TFindSet* dialog = GetFindSet(aDoc))
        dialog->FindNext();
}

void SetDocCaption(QDialog* aDialog, const TRecDocMgr* aDoc, const char* aCaption) {
    aDialog->setWindowTitle(Tr(aCaption));
    const TRecDevice* device = aDoc != nullptr ? aDoc->Device() : nullptr;
    if (device == nullptr)
        return;
    // A recorder without a parent port gives an empty first field, so the title then starts with a
    // space.
    const QString port = device->Parent() != nullptr ? QStr(device->Parent()->Name()) : QString();
    aDialog->setWindowTitle(FormatText(Tr("%s %s %s"), {port, QStr(device->Name()), Tr(aCaption)}));
}

bool ReadStepEdit(TDocForm& aForm, QLineEdit* aEdit, int& aStep) {
    std::string text = StdStr(aEdit->text());
    const bool valid = ParseInterval(text, aStep);
    aEdit->setText(QStr(text));
    if (!valid) {
        aForm.MsgBox(TranslateText(cMsgIntervalInvalid), mbOK);
        aEdit->selectAll();
        aEdit->setFocus();
    }
    return valid;
}

QTreeWidget* NewReportList(QWidget* aParent, const char* aName) {
    auto* list = new QTreeWidget(aParent);
    list->setObjectName(aName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

void ShowSideBanner(QLabel* aLabel) {
    const QPixmap banner = SideBanner().scaledToWidth(aLabel->width(), Qt::SmoothTransformation);
    aLabel->setPixmap(banner);
    aLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = aLabel->palette();
    // The fill colour is the bottom-left pixel of the scaled picture.
    palette.setColor(QPalette::Window, banner.toImage().pixelColor(0, banner.height() - 1));
    aLabel->setPalette(palette);
    aLabel->setAutoFillBackground(true);
    // The dialog's own controls decide its height; the picture is cut where it ends.
    aLabel->setSizePolicy(aLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
}

bool TextToFloat(const QString& aText, double& aValue) {
    const QString text = aText.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    // The local format is tried first; the C locale is the fallback, so "1.5" still parses where
    // the local decimal separator is a comma.
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    // Infinity and NaN are rejected, and aValue is left untouched on every failure.
    if (!ok || !std::isfinite(value))
        return false;
    aValue = value;
    return true;
}
