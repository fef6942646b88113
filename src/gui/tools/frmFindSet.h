// TFindSet ("Find"): finds the next row in which one channel, or any channel, holds a value within
// a tolerance of a given value, and moves the document's active view to it. Each document keeps
// its find dialog for its whole life (GetFindSet), so that Find Next continues the last search;
// showing the dialog, or changing any of its fields, starts a new one.
#pragma once

#include "frmDocForm.h"
#include "uRecFind.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

class TFindSet : public TDocForm {
    Q_OBJECT
public:
    // aDoc null: the main window's active document.
    explicit TFindSet(QWidget* aParent = nullptr, TRecDocMgr* aDoc = nullptr);

    // A search is under way and has rows left.
    bool CanNext() const;
    // Continues the search: the active view shows the next matching row, or "Not found data!".
    void FindNext();
    // Reads the fields into a new search; false (reported, the edit focused) when one is invalid.
    bool InitFind();
    // "&Find": continues the search, or begins one; then the main window refreshes its commands.
    void FindClick();

    const TRecFind& Search() const { return FFind; }

protected:
    void DoDocChanged() override;
    void showEvent(QShowEvent* aEvent) override;

private:
    void Retranslate();
    void FillChannels();
    void Restart() { FFind.Row = -1; }

    TRecFind FFind;
    QLineEdit* FValue;
    QLineEdit* FTol;
    QComboBox* FChannel;
    QRadioButton* FStartTime;
    QRadioButton* FEndTime;
    QRadioButton* FCurrent;
    QRadioButton* FDown;
    QRadioButton* FUp;
    // Captions re-applied when the dialog is shown again after a language switch.
    struct TCaption {
        QObject* Control;
        const char* Text;
    };
    std::vector<TCaption> FCaptions;
};
