// TDocForm: the base of every document dialog (range, export, find, go-to, statistics, channel
// settings …). A dialog is bound to the main window's active document when it is created and works
// on that document; its own constructor ends by filling its controls (DoDocChanged), since the
// controls do not exist yet while this base is being built. The find dialog is bound once more
// when its document adopts it (SetDocMgr).
#pragma once

#include "uAppUtils.h"

#include <QDialog>
#include <string>

class TRecDocMgr;
class TRecFile;

class TDocForm : public QDialog {
    Q_OBJECT
public:
    // aParent null: the main window, so that the dialog is centred on it.
    explicit TDocForm(QWidget* aParent = nullptr);

    TRecDocMgr* DocMgr() const { return FDocMgr; }
    TRecFile* RecDoc() const; // null without a document
    // Binds the dialog to aDocMgr and fills it again.
    void SetDocMgr(TRecDocMgr* aDocMgr);

    // A message box with the dialog's caption as title; aType are the core's TMsgFlags (the
    // dialogs pass mbOK). Answers the button pressed (TMsgResult).
    int MsgBox(const std::string& aText, unsigned aType = mbOK);

protected:
    // Fills the controls from the document; called whenever the dialog has been bound.
    virtual void DoDocChanged() {}
    // Binds to aDocMgr without filling (for a descendant's constructor that fills last).
    void BindDoc(TRecDocMgr* aDocMgr) { FDocMgr = aDocMgr; }

private:
    TRecDocMgr* FDocMgr;
};
