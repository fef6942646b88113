// TComSet ("Comm Setting"): the settings of the single link of single-device mode and its recorder:
// serial port or TCP address, recorder address, record interval, poll period and break action.
// They live in the section "ComSet" of the settings file, written by OK only; the link reads them
// each time it opens, so new settings apply from the next start of a recording.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class TComSet : public QDialog {
    Q_OBJECT
public:
    explicit TComSet(QWidget* aParent = nullptr);

    // Reads "ComSet" into the controls (the dialog's own defaults where a key is missing).
    void LoadSettings();
    // Writes every key of "ComSet" from the controls.
    void SaveSettings();
    // TCP or serial: the fields of the one not in use are disabled.
    void UpdateView();
    // "&OK": the COM name, then the period; the first one that is wrong keeps the dialog open (the
    // COM name silently, selected and focused; the period with a message). Otherwise the settings
    // are written and the dialog closes with OK.
    void OkClick();

    // The COM name as the port takes it: upper case, trimmed. False unless it is "COM" followed by
    // a positive number (of the up to nine characters after "COM").
    static bool NormalizeComName(QString& aName);
    // The poll period text in tenths of a second, rounded; -10 when the text is no number.
    static int PeriodTenths(const QString& aText);
    // The message of a period text that is refused ("Period input error!" for no number, "Period
    // out of range(0.1~25.5)!"), nullptr for a period the settings allow.
    static const char* PeriodError(const QString& aText);

private:
    QComboBox* FComPort;
    QComboBox* FBaudrateList;
    QComboBox* FParityList;
    QComboBox* FStopBitList;
    QComboBox* FBreakActList;
    QSpinBox* FAddress;
    QComboBox* FIntervalList;
    QLineEdit* FDevHost;
    QSpinBox* FDevPort;
    QCheckBox* FUseTcp;
    QLineEdit* FPeriod;

    // What the file held, written back when the text of its list is no number.
    int FBaudrate = 9600;
    int FInterval = 6;
    // The list positions read, written back when a list has no selection.
    int FParity = 0;
    int FStopBit = 0;
    int FBreakAct = 0;
};
