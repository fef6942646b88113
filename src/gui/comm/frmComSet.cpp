/*
 * Builds the settings dialog for the single link and its recorder: serial fields, TCP host and
 * port, and the recorder's address, interval, period and break action. The settings are read from
 * the "ComSet" section at construction and written back only from OK. The constructor creates
 * every control before LoadSettings fills them and calls UpdateView to enable either the TCP side
 * or the serial side. OkClick checks the COM name with NormalizeComName and the period text with
 * PeriodError, then SaveSettings writes every key. The stored baud rate, interval and list
 * positions are kept so SaveSettings can write them back when a list offers no usable choice.
 */
#include "frmComSet.h"

#include "frmChildView.h"
#include "uAppUtils.h"
#include "uDataTools.h"
#include "uFormRows.h"
#include "uGuiText.h"
#include "uSerialFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char* const cSect = "ComSet";
// Stored baud rates are matched against these texts with findText, so a stored rate missing from
// the list leaves the list without a selection.
const char* const cBaudrates[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600"};
// In the order of the recorder's break actions 0 … 4.
const char* const cBreakActs[] = {N_("Shutdown Comm"), N_("Keep Current"), N_("Fill Max Value"),
                                  N_("Fill Min Value"), N_("Fill in -.--")};
const char* const cIntervals[] = {"1", "2", "4", "6", "15", "30", "60", "120", "240"};
// The period the settings allow, in tenths of a second: 0.1 … 25.5 s.
constexpr int cPeriodMax = 255;
// This is the -1 s that PeriodTenths starts from, times ten. A typed "-1" therefore also counts as
// an input error rather than as out of range.
constexpr int cPeriodNoNumber = -10;

template <size_t N>
QStringList Texts(const char* const (&aItems)[N], bool aTranslate) {
    // Number lists stay untranslated; the break action names go through Tr.
    QStringList texts;
    for (const char* item : aItems)
        texts << (aTranslate ? Tr(item) : QString(item));
    return texts;
}

QComboBox* NewList(QWidget* aParent, const char* aName, const QStringList& aItems) {
    auto* list = Named(new QComboBox(aParent), aName);
    list->addItems(aItems);
    return list;
}

// The number in the text of aList's selection; aFallback when there is none or it is no number.
int ListNumber(const QComboBox* aList, int aFallback) {
    // A list with no selection has empty current text, which fails toInt and yields aFallback.
    bool ok = false;
    const int value = aList->currentText().toInt(&ok);
    return ok ? value : aFallback;
}

} // namespace

// Without a parent, the dialog is parented to the main window.
TComSet::TComSet(QWidget* aParent) : QDialog(aParent != nullptr ? aParent : MainWindowWidget()) {
    setObjectName("ComSet");
    setWindowTitle(Tr("Comm Setting"));

    auto* banner = Named(new QLabel(this), "Image1");
    banner->setFixedWidth(80);

    auto* serial = new QGroupBox(this);
    const TSerialFields fields = AddSerialFields(serial, Texts(cBaudrates, false));
    FComPort = fields.ComPort;
    FBaudrateList = fields.Baudrate;
    FParityList = fields.Parity;
    FStopBitList = fields.StopBit;

    auto* tcp = new QGroupBox(this);
    FUseTcp = Named(new QCheckBox(Tr("Use TCP/IP"), tcp), "UseTcp");
    FDevHost = Named(new QLineEdit(tcp), "DevHost");
    FDevPort = Named(new QSpinBox(tcp), "DevPort");
    // The TCP port accepts 1 to 65535; the recorder address accepts 0 to 255.
    FDevPort->setRange(1, 65535);
    auto* t = new QGridLayout(tcp);
    t->addWidget(FUseTcp, 0, 0, 1, 2);
    AddFormRows(t, {{N_("Device Host"), FDevHost}, {N_("Device Port"), FDevPort}}, 1);
    // clicked fires only on user toggles and not on setChecked, which is why LoadSettings calls
    // UpdateView itself.
    connect(FUseTcp, &QCheckBox::clicked, this, &TComSet::UpdateView);

    auto* device = new QGroupBox(this);
    FAddress = Named(new QSpinBox(device), "Address");
    FAddress->setRange(0, 255);
    FIntervalList = NewList(device, "Interval", Texts(cIntervals, false));
    FPeriod = Named(new QLineEdit(device), "Period");
    FBreakActList = NewList(device, "BreakAct", Texts(cBreakActs, true));
    AddFormRows(new QGridLayout(device), {{N_("Device Address:"), FAddress},
                                          {N_("Interval (sec):"), FIntervalList},
                                          {N_("Comm Cycle (s)"), FPeriod},
                                          {N_("Break Action"), FBreakActList}});

    auto* ok = Named(new QPushButton(Tr("&OK"), this), "OkButton");
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(Tr("&Cancel"), this), "CancelButton");
    // Only OK is the default button, so Enter confirms. Cancel rejects without writing anything.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TComSet::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(serial);
    left->addWidget(tcp);
    left->addStretch();
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(device);
    right->addStretch();
    columns->addLayout(right, 1);
    auto* body = new QVBoxLayout;
    body->addLayout(columns, 1);
    body->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(banner);
    main->addLayout(body, 1);

    // The controls are filled before the size is fixed, so the fixed size fits the loaded texts.
    LoadSettings();
    setFixedSize(sizeHint());
    ShowSideBanner(banner);
}

void TComSet::LoadSettings() {
    const TIniFile& ini = AppIni();
    // The port is set as edit text, so a name that is not among the listed ports still appears.
    FComPort->setEditText(QStr(ini.ReadString(cSect, "Port", "COM1")));
    FBaudrate = ini.ReadInteger(cSect, "Baudrate", 9600);
    // A rate missing from the list gives index -1 and no selection. SaveSettings then writes
    // FBaudrate back unchanged.
    FBaudrateList->setCurrentIndex(FBaudrateList->findText(QString::number(FBaudrate)));
    FParity = ini.ReadInteger(cSect, "Parity", 0);
    SelectPosition(FParityList, FParity);
    FStopBit = ini.ReadInteger(cSect, "StopBit", 0);
    SelectPosition(FStopBitList, FStopBit);
    FBreakAct = ini.ReadInteger(cSect, "BreakAct", 0);
    SelectPosition(FBreakActList, FBreakAct);
    FAddress->setValue(ini.ReadInteger(cSect, "Address", 1));
    // The period is shown with one decimal in the user's locale, for example 1.0 as "1.0" or
    // "1,0".
    FPeriod->setText(QLocale().toString(ini.ReadFloat(cSect, "Period", 1.0), 'f', 1));
    FInterval = ini.ReadInteger(cSect, "Interval", 6);
    FIntervalList->setCurrentIndex(FIntervalList->findText(QString::number(FInterval)));
    FDevHost->setText(QStr(ini.ReadString(cSect, "DevHost", "")));
    FDevPort->setValue(ini.ReadInteger(cSect, "DevPort", 502));
    FUseTcp->setChecked(ini.ReadBool(cSect, "UseTcp", false));
    // UpdateView must run after setChecked, because setChecked emits no clicked signal.
    UpdateView();
}

void TComSet::UpdateView() {
    const bool tcp = FUseTcp->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{FComPort, FBaudrateList, FParityList, FStopBitList})
        w->setEnabled(!tcp);
    FDevHost->setEnabled(tcp);
    FDevPort->setEnabled(tcp);
}

bool TComSet::NormalizeComName(QString& aName) {
    // The normalised text is returned through aName even when the name is refused, so the caller
    // can show the corrected form.
    aName = aName.trimmed().toUpper();
    static const QRegularExpression cDigits(QStringLiteral("^[0-9]+$"));
    if (!aName.startsWith("COM"))
        return false;
    // At most nine characters after "COM" are checked, which keeps toInt in range. "com3 " becomes
    // "COM3" and passes; "COM0" and "COMX" fail.
    const QString number = aName.mid(3, 9);
    return cDigits.match(number).hasMatch() && number.toInt() > 0;
}

int TComSet::PeriodTenths(const QString& aText) {
    double period = -1;
    TextToFloat(aText, period);
    // The text "1.5" gives 15 and "0.04" gives 0. A text TextToFloat cannot read leaves -1 and
    // gives -10.
    return int(std::lround(period * 10));
}

const char* TComSet::PeriodError(const QString& aText) {
    const int tenths = PeriodTenths(aText);
    // "25.5" gives 255 and is allowed. "25.6" gives 256 and is out of range, as is "0.04" at 0.
    // "abc" gives -10 and is an input error.
    if (tenths == cPeriodNoNumber)
        return N_("Period input error!");
    if (tenths <= 0 || tenths > cPeriodMax)
        return N_("Period out of range(0.1~25.5)!");
    return nullptr;
}

void TComSet::OkClick() {
    QString com = FComPort->currentText();
    const bool comOk = NormalizeComName(com);
    // The normalised name is put back into the box whether or not it passed.
    FComPort->setEditText(com);
    if (!comOk) {
        FComPort->lineEdit()->selectAll();
        FComPort->setFocus();
        return;
    }
    // The period is checked only once the COM name has passed, so at most one problem is reported
    // per press.
    if (const char* error = PeriodError(FPeriod->text())) {
        ShowMsg(static_cast<QWidget*>(this), TranslateText(error), mbOK);
        FPeriod->selectAll();
        FPeriod->setFocus();
        return;
    }
    // Settings are written before accept, so the caller sees them once exec returns.
    SaveSettings();
    accept();
}

void TComSet::SaveSettings() {
    TIniFile& ini = AppIni();
    QString com = FComPort->currentText();
    // The normalised form of the port name is what gets written.
    NormalizeComName(com);
    ini.WriteString(cSect, "Port", StdStr(com));
    ini.WriteInteger(cSect, "Baudrate", ListNumber(FBaudrateList, FBaudrate));
    // A list with no selection (index -1) writes back the position that was read.
    ini.WriteInteger(cSect, "Parity",
                     FParityList->currentIndex() >= 0 ? FParityList->currentIndex() : FParity);
    ini.WriteInteger(cSect, "StopBit",
                     FStopBitList->currentIndex() >= 0 ? FStopBitList->currentIndex() : FStopBit);
    ini.WriteInteger(cSect, "Address", FAddress->value());
    ini.WriteInteger(cSect, "BreakAct",
                     FBreakActList->currentIndex() >= 0 ? FBreakActList->currentIndex() : FBreakAct);
    // A period text TextToFloat cannot read is saved as 1.0. Through OkClick the text has already
    // passed PeriodError.
    double period = 1.0;
    TextToFloat(FPeriod->text(), period);
    ini.WriteFloat(cSect, "Period", period);
    ini.WriteInteger(cSect, "Interval", ListNumber(FIntervalList, FInterval));
    // The host is stored trimmed.
    ini.WriteString(cSect, "DevHost", StdStr(FDevHost->text().trimmed()));
    ini.WriteInteger(cSect, "DevPort", FDevPort->value());
    ini.WriteBool(cSect, "UseTcp", FUseTcp->isChecked());
}
