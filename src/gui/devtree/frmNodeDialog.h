// TNodeDialog: what the port dialog and the device dialog share: the station's side banner beside
// their fields, "&OK" and "&Cancel", the check of the name when the user leaves it for another
// field, and the message box of a refused field.
#pragma once

#include <QDialog>

#include <initializer_list>

class QLineEdit;

class TNodeDialog : public QDialog {
    Q_OBJECT
public:
    // Leaving the name: it is trimmed and checked, told when refused; true when it may stand.
    virtual bool CheckName() = 0;
    // "&OK": the checks, then the values into the node and OK.
    virtual void OkClick() = 0;

protected:
    TNodeDialog(QWidget* aParent, const char* aObjectName, const char* aCaption);
    // The banner, aParts one above the other, OK and Cancel below them; aName is the name field.
    void Arrange(std::initializer_list<QWidget*> aParts, QLineEdit* aName);
    // The translated aText in a message box with aFlags, then aField selected and focused.
    void Refuse(QWidget* aField, const char* aText, unsigned aFlags);
    // A field's text selected (a line edit, an editable list, a spin box) and the field focused.
    static void SelectAndFocus(QWidget* aField);

    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    QLineEdit* FNameEdit = nullptr;
};
