// The input box behind InputText: a one-line text dialog laid out at run time from the width of
// its prompt, so that any prompt fits without a designed form.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputTextDlg : public QDialog {
    Q_OBJECT
public:
    TInputTextDlg(const QString& aCaption, const QString& aPrompt, const QString& aValue,
                  QWidget* aParent = nullptr);

    QString Value() const;
    QLabel* Prompt() const { return FPrompt; }
    QLineEdit* Edit() const { return FEdit; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    QLabel* FPrompt;
    QLineEdit* FEdit;
    QPushButton* FOk;
    QPushButton* FCancel;
};
