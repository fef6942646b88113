/*
 * Builds the "Set file info" dialog. It shows a document's unit header and one channel at a time,
 * and writes edited names, the unit name and display settings back to the file. DoDocChanged
 * copies each channel the file returns into FChanInfos as separate TRecChan objects, so all edits
 * go to these copies; FIdx names the copy on display. StepChan and OkClick first save the shown
 * fields into the current copy through SaveChanInfo. StepChan then shows another copy; OkClick
 * writes all copies and the unit name into the file and updates the views. The scale, alarm and
 * signal fields are read-only and are never saved.
 */
#include "frmFileInfo.h"

#include "uChartTypes.h"
#include "uDataTools.h"
#include "uGuiText.h"
#include "uPickers.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The line widths the list offers.
const char* const cLineWidths[] = {"1", "2", "4", "8"};
// The vertical axes, in the order of TChanInfo's Axis.
const char* const cAxes[] = {N_("Main"), N_("Ruler1"), N_("Ruler2"), N_("Ruler3"), N_("Ruler4")};

// A scaled field in the shortest general number format.
QString ScaledText(int32_t aValue, uint8_t aPoint) {
    // The 'g' format with 15 significant digits drops trailing zeros and uses exponent form only
    // for very large or very small values.
    return QString::number(ScaledValue(aValue, aPoint), 'g', 15);
}

QString Hex4(unsigned aValue) {
    // Always at least four lower-case hex digits with leading zeros; for example 26 prints as
    // "0x001a".
    return QString::asprintf("0x%.4x", aValue);
}

} // namespace

TFileInfo::TFileInfo(QWidget* aParent, TRecDocMgr* aDoc) : TDocForm(aParent) {
    if (aDoc != nullptr)
        BindDoc(aDoc);
    setObjectName("FileInfo");
    setWindowTitle(Tr("Set file info"));

    FBanner = new QLabel(this);
    FBanner->setObjectName("Image1");
    FBanner->setFixedWidth(96);

    // Channel info.
    FChanGroup = new QGroupBox(Tr("Channel info"), this);
    FChanGroup->setObjectName("ChanGroup");
    // Only fields made with true can be edited; the others only display values.
    FChanName = NewField("Edit59", true);
    FChanName->setMaxLength(32);
    FChanUnit = NewField("Edit11", true);
    FChanUnit->setMaxLength(32);
    FSignal = NewField("Edit10", false);
    FAxis = new QComboBox(this);
    FAxis->setObjectName("cVertAxis");
    // The items follow cAxes, so a list index equals a TChanInfo Axis value.
    for (const char* axis : cAxes)
        FAxis->addItem(Tr(axis));
    FVisible = new QCheckBox(Tr("Visible"), this);
    FVisible->setObjectName("CheckBox55");
    FColor = new QToolButton(this);
    FColor->setObjectName("PaintBox51");
    // The button shows the line colour as its background, set through SetLineColor's style sheet.
    FColor->setFixedSize(60, 20);
    FLineWidth = new QComboBox(this);
    FLineWidth->setObjectName("ComboBox195");
    for (const char* width : cLineWidths)
        FLineWidth->addItem(width);
    FScaleL = NewField("Edit65", false);
    FScaleH = NewField("Edit68", false);
    FAlmL = NewField("Edit71", false);
    FAlmH = NewField("Edit74", false);
    FAlmLL = NewField("Edit77", false);
    FAlmHH = NewField("Edit80", false);
    FDBandL = NewField("Edit3", false);
    FDBandH = NewField("Edit5", false);
    FDBandLL = NewField("Edit4", false);
    FDBandHH = NewField("Edit6", false);
    auto* prev = new QPushButton(Tr("&Prev Chan"), this);
    prev->setObjectName("PrevButton");
    auto* next = new QPushButton(Tr("&Next Chan"), this);
    next->setObjectName("NextButton");
    for (QPushButton* b : {prev, next})
        b->setAutoDefault(false);

    auto* chanGrid = new QGridLayout(FChanGroup);
    // Puts the caption in column aCol and the field in the next column, so each grid pairs columns
    // 0 and 1, and 2 and 3.
    const auto add = [this](QGridLayout* aGrid, int aRow, int aCol, const char* aCaption, QWidget* aField) {
        aGrid->addWidget(new QLabel(Tr(aCaption), this), aRow, aCol);
        aGrid->addWidget(aField, aRow, aCol + 1);
    };
    add(chanGrid, 0, 0, "Tag name:", FChanName);
    add(chanGrid, 1, 0, "Unit:", FChanUnit);
    add(chanGrid, 2, 0, "Signal:", FSignal);
    add(chanGrid, 3, 0, "Vert Axis:", FAxis);
    chanGrid->addWidget(FVisible, 4, 1);
    add(chanGrid, 5, 0, "Color:", FColor);
    // Keeps the fixed-size colour button at the left of its wide cell.
    chanGrid->itemAtPosition(5, 1)->setAlignment(Qt::AlignLeft);
    add(chanGrid, 6, 0, "Line width:", FLineWidth);
    add(chanGrid, 7, 0, "Scale L:", FScaleL);
    add(chanGrid, 8, 0, "Scale H:", FScaleH);
    add(chanGrid, 0, 2, "Alarm L:", FAlmL);
    add(chanGrid, 1, 2, "Alarm H:", FAlmH);
    add(chanGrid, 2, 2, "Alarm LL:", FAlmLL);
    add(chanGrid, 3, 2, "Alarm HH:", FAlmHH);
    add(chanGrid, 4, 2, "Alarm DBand L:", FDBandL);
    add(chanGrid, 5, 2, "Alarm DBand H:", FDBandH);
    add(chanGrid, 6, 2, "Alarm DBand LL:", FDBandLL);
    add(chanGrid, 7, 2, "Alarm DBand HH:", FDBandHH);
    auto* walk = new QHBoxLayout;
    walk->addStretch();
    walk->addWidget(prev);
    walk->addWidget(next);
    chanGrid->addLayout(walk, 8, 2, 1, 2);
    chanGrid->setColumnMinimumWidth(1, 150);
    chanGrid->setColumnMinimumWidth(3, 110);

    // File info.
    auto* fileGroup = new QGroupBox(Tr("File info"), this);
    fileGroup->setObjectName("FileGroup");
    FFileName = NewField("Edit101", false);
    FProductName = NewField("Edit7", false);
    FUnitName = NewField("Edit89", true);
    FUnitName->setMaxLength(16);
    FUnitType = NewField("Edit8", false);
    FChanCount = NewField("Edit9", false);
    FRecordTime = NewField("Edit2", false);
    FRecInterval = NewField("Edit1", false);
    auto* fileGrid = new QGridLayout(fileGroup);
    fileGrid->addWidget(new QLabel(Tr("File name:"), this), 0, 0);
    fileGrid->addWidget(FFileName, 0, 1, 1, 3);
    add(fileGrid, 1, 0, "Product name:", FProductName);
    add(fileGrid, 2, 0, "Unit name:", FUnitName);
    add(fileGrid, 3, 0, "Unit type:", FUnitType);
    add(fileGrid, 1, 2, "Chan Count:", FChanCount);
    add(fileGrid, 2, 2, "Record interval:", FRecInterval);
    fileGrid->addWidget(new QLabel(Tr("Record time:"), this), 4, 0);
    fileGrid->addWidget(FRecordTime, 4, 1, 1, 3);

    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    // A read-only file is shown, never saved.
    ok->setEnabled(RecDoc() == nullptr || !RecDoc()->ReadOnly());
    auto* cancel = new QPushButton(Tr("&Cancel"), this);
    cancel->setObjectName("CancelButton");
    // Kept for the layout the users know; it has no action.
    auto* defaults = new QPushButton(Tr("&Default"), this);
    defaults->setObjectName("DefaultButton");
    defaults->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(defaults);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(fileGroup);
    right->addWidget(FChanGroup);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(FBanner);
    layout->addLayout(right, 1);

    // The chosen colour only goes into FLineColor; it reaches the channel copy when SaveChanInfo
    // runs.
    connect(FColor, &QToolButton::clicked, this, [this] { SetLineColor(PickColor(FLineColor, this)); });
    connect(prev, &QPushButton::clicked, this, [this] { StepChan(-1); });
    connect(next, &QPushButton::clicked, this, [this] { StepChan(1); });
    connect(ok, &QPushButton::clicked, this, &TFileInfo::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fills the fields for the document bound at construction.
    DoDocChanged();
}

TFileInfo::~TFileInfo() = default;

QLineEdit* TFileInfo::NewField(const char* aName, bool aEditable) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(aName);
    edit->setReadOnly(!aEditable);
    return edit;
}

void TFileInfo::DoDocChanged() {
    // The copies are dropped and rebuilt each time, so edits not yet written by OK are lost when
    // the document changes.
    FChanInfos.clear();
    FIdx = 0;
    ShowSideBanner(FBanner);
    const TRecFile* file = RecDoc();
    if (file == nullptr)
        return;
    for (int i = 0; i < file->ChanCount(); ++i)
        if (const TRecChan* chan = file->GetRecChan(i))
            FChanInfos.push_back(std::make_unique<TRecChan>(chan->Info(), file));

    const TUnitInfo unit = file->UnitInfo();
    FFileName->setText(QStr(file->FileName()));
    // A cursor at 0 shows the start of a path longer than the field.
    FFileName->setCursorPosition(0);
    FProductName->setText(QStr(FixedToStr(unit.ProductName)));
    FUnitName->setText(QStr(file->GetDeviceName()));
    FUnitType->setText(Hex4(unit.UnitType));
    FChanCount->setText(QString::number(unit.ChanNum));
    FRecordTime->setText(QStr(file->RecordRange()));
    FRecordTime->setCursorPosition(0);
    // The interval is shown in seconds; for example 5 shows as "5s".
    FRecInterval->setText(QString::asprintf("%ds", int(unit.RecInterval)));
    // With no channels the channel fields keep their old text, and showEvent then closes the
    // dialog.
    if (!FChanInfos.empty())
        ShowChanInfo(*FChanInfos.front(), 0);
    SetDocCaption(this, DocMgr(), "Set file info");
}

void TFileInfo::showEvent(QShowEvent* aEvent) {
    TDocForm::showEvent(aEvent);
    const TRecFile* file = RecDoc();
    // An empty file is refused once the dialog appears. The message shows, then reject is queued
    // with a zero timer, so it runs after showEvent returns rather than while the dialog is still
    // being shown.
    if (file == nullptr || file->ChanCount() == 0 || file->RowCount() == 0) {
        MsgBox(TranslateText("Empty data file!"), mbOK);
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

void TFileInfo::SetLineColor(uint32_t aColor) {
    FLineColor = aColor;
    FColor->setStyleSheet(QString("QToolButton { background-color: %1; border: 1px solid gray; }")
                              .arg(ToQColor(aColor).name()));
}

void TFileInfo::ShowChanInfo(const TRecChan& aChan, int aIdx) {
    FIdx = aIdx;
    const TChanInfo& info = aChan.Info();
    // Channels are numbered from 1 in the title; index 0 shows "Channel 1 info".
    FChanGroup->setTitle(FormatText(Tr("Channel %d info"), {QString::number(aIdx + 1)}));
    FChanName->setText(QStr(aChan.ChName()));
    FChanUnit->setText(QStr(aChan.ChUnit()));
    FSignal->setText(Hex4(info.SType));
    // An axis beyond the list shows no selection (-1), and SaveChanInfo then leaves the axis
    // unchanged.
    FAxis->setCurrentIndex(info.Axis < FAxis->count() ? info.Axis : -1);
    FVisible->setChecked(info.Display != 0);
    SetLineColor(info.LineColor);
    // findText gives -1 for a width not in the list, for example 3, so nothing is selected.
    // SaveChanInfo then keeps 3.
    FLineWidth->setCurrentIndex(FLineWidth->findText(QString::number(info.LineX)));
    FScaleL->setText(ScaledText(info.Low, info.Low_point));
    FScaleH->setText(ScaledText(info.Range, info.Range_point));
    FAlmL->setText(ScaledText(info.AlmL, info.AlmL_point));
    FAlmH->setText(ScaledText(info.AlmH, info.AlmH_point));
    FAlmLL->setText(ScaledText(info.AlmLL, info.AlmLL_point));
    FAlmHH->setText(ScaledText(info.AlmHH, info.AlmHH_point));
    FDBandL->setText(ScaledText(info.AlmDBandL, info.AlmDBandL_point));
    FDBandH->setText(ScaledText(info.AlmDBandH, info.AlmDBandH_point));
    FDBandLL->setText(ScaledText(info.AlmDBandLL, info.AlmDBandLL_point));
    FDBandHH->setText(ScaledText(info.AlmDBandHH, info.AlmDBandHH_point));
}

void TFileInfo::SaveChanInfo() {
    // With no copies FIdx is 0 and is out of range, so nothing is saved.
    if (FIdx < 0 || FIdx >= static_cast<int>(FChanInfos.size()))
        return;
    TRecChan& chan = *FChanInfos[static_cast<size_t>(FIdx)];
    TChanInfo info = chan.Info();
    // The name and unit text go into the fixed arrays of the copy's info.
    StrToFixed(StdStr(FChanName->text()), info.ChanName);
    StrToFixed(StdStr(FChanUnit->text()), info.UnitName);
    info.LineColor = FLineColor;
    // A width that the list does not offer (none selected) keeps the channel's own.
    bool isNumber = false;
    const int width = FLineWidth->currentText().toInt(&isNumber);
    // Only values from 1 to 255 fit the one-byte width; for example "4" stores 4.
    if (isNumber && width > 0 && width <= 255)
        info.LineX = static_cast<uint8_t>(width);
    info.Display = FVisible->isChecked() ? 1 : 0;
    if (FAxis->currentIndex() >= 0)
        info.Axis = static_cast<uint8_t>(FAxis->currentIndex());
    chan.SetInfo(info);
}

void TFileInfo::StepChan(int aDelta) {
    const int n = static_cast<int>(FChanInfos.size());
    if (n == 0)
        return;
    SaveChanInfo();
    // The index wraps both ways. With n = 5, FIdx 0 and aDelta -1 give ((-1 % 5) + 5) % 5 = 4, the
    // last channel; FIdx 4 and +1 give 0.
    const int idx = ((FIdx + aDelta) % n + n) % n;
    ShowChanInfo(*FChanInfos[static_cast<size_t>(idx)], idx);
}

void TFileInfo::OkClick() {
    TRecFile* file = RecDoc();
    // With no document there is nothing to write, so OK acts as Cancel.
    if (file == nullptr) {
        reject();
        return;
    }
    // The shown channel is saved first; otherwise edits made since the last Prev or Next would be
    // lost.
    SaveChanInfo();
    TUnitInfo unit = file->UnitInfo();
    // Only the unit name changes in the header; its other fields go back as they were read.
    StrToFixed(StdStr(FUnitName->text()), unit.UnitName);
    file->SetUnitInfo(unit);
    // Every copy is written back, changed or not, to the channel with the same index.
    for (size_t i = 0; i < FChanInfos.size(); ++i)
        file->SetChanInfo(static_cast<int>(i), FChanInfos[i]->Info());
    // The views are updated with the new settings before the dialog closes.
    UpdateAllViews();
    accept();
}
