// TFilterSet ("Filter"): asks for the row step with which the grid view lists rows.
#pragma once

#include <QDialog>

class QLineEdit;

class TFilterSet : public QDialog {
    Q_OBJECT
public:
    explicit TFilterSet(int aInterval, QWidget* aParent = nullptr);

    int Interval() const { return FValue; }
    // "&OK": closes with OK when the edit holds a whole number greater than 0; otherwise tells so
    // (a box with the application's title), selects the edit's text and stays open.
    void OkClick();

private:
    QLineEdit* FEdit;
    int FValue;
};

// Shows the filter dialog on aInterval. True with the new interval when the user confirms; false,
// with aInterval unchanged, when the user cancels.
bool FilterExecute(int& aInterval, QWidget* aParent = nullptr);
