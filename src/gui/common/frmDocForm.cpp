/*
 * Binds a document dialog to the active document when it is created, parents it to the main window
 * when no parent is given, and shows its messages under its caption.
 */
#include "frmDocForm.h"

#include "uGuiHooks.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uViewHost.h"

TDocForm::TDocForm(QWidget* aParent)
    : QDialog(aParent != nullptr ? aParent : MainWindowWidget()), FDocMgr(DocHost().ActiveDoc()) {}

TRecFile* TDocForm::RecDoc() const {
    return FDocMgr != nullptr ? &FDocMgr->Data() : nullptr;
}

void TDocForm::SetDocMgr(TRecDocMgr* aDocMgr) {
    FDocMgr = aDocMgr;
    DoDocChanged();
}

int TDocForm::MsgBox(const std::string& aText, unsigned aType) {
    return GuiHooks().MessageBox(this, windowTitle(), QStr(aText), aType);
}
