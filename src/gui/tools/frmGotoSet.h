// TGotoSet ("Goto..."): moves its document's active view to the row of a date and time.
#pragma once

#include "frmDocForm.h"

class QDateEdit;
class QTimeEdit;

class TGotoSet : public TDocForm {
    Q_OBJECT
public:
    // aDoc null: the main window's active document.
    explicit TGotoSet(QWidget* aParent = nullptr, TRecDocMgr* aDoc = nullptr);

    TDateTime Instant() const;
    void SetInstant(TDateTime aValue);
    // "&Goto": a time outside the file is reported; otherwise the active view shows its row and
    // the dialog closes.
    void GotoClick();

protected:
    void DoDocChanged() override;

private:
    QDateEdit* FDate;
    QTimeEdit* FTime;
};
