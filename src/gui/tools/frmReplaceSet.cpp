/*
 * Builds the replace dialog: a TTimeRangeBox laid into the grid from row 0, then a channel list, a
 * value and the High/Low choice. DoDocChanged points the range box at the document and presets it
 * to the file's time span. showEvent refills the channels and clears the value each time the
 * dialog opens. ReplaceClick validates the input; Replace then converts the range ends to rows and
 * hands them to ReplaceValues, which writes into the file. The count is reported, the active view
 * is redrawn and the dialog accepted.
 */
#include "frmReplaceSet.h"

#include "uDataTools.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecFind.h"
#include "uRecView.h"
#include "uTimeRangeBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TReplaceSet::TReplaceSet(QWidget* aParent, TRecDocMgr* aDoc) : TDocForm(aParent) {
    if (aDoc != nullptr)
        BindDoc(aDoc);
    setObjectName("ReplaceSet");
    setWindowTitle(Tr("Find & Replace"));

    auto* grid = new QGridLayout;
    FRange = new TTimeRangeBox(this, grid, 0);
    FChannel = new QComboBox(this);
    FChannel->setObjectName("Channel");
    FValue = new QLineEdit(this);
    FValue->setObjectName("Value");
    // Channel and value take rows 3 and 4, after the rows given to FRange from row 0.
    grid->addWidget(new QLabel(Tr("Channel:"), this), 3, 0);
    grid->addWidget(FChannel, 3, 1, 1, 2);
    grid->addWidget(new QLabel(Tr("Value:"), this), 4, 0);
    grid->addWidget(FValue, 4, 1, 1, 2);

    // FHigh and FLow are the only radio buttons under this, so checking one unchecks the other.
    FHigh = new QRadioButton(Tr("High Replace"), this);
    FHigh->setObjectName("HighReplace");
    FHigh->setChecked(true);
    FLow = new QRadioButton(Tr("Low Replace"), this);
    FLow->setObjectName("LowReplace");
    auto* options = new QHBoxLayout;
    options->addWidget(FHigh);
    options->addWidget(FLow);
    options->addStretch();

    auto* replace = new QPushButton(Tr("&Replace"), this);
    replace->setObjectName("ReplaceButton");
    replace->setDefault(true);
    auto* cancel = new QPushButton(Tr("&Cancel"), this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(replace);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(options);
    layout->addLayout(buttons);

    connect(replace, &QPushButton::clicked, this, &TReplaceSet::ReplaceClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    DoDocChanged();
}

void TReplaceSet::DoDocChanged() {
    TDateTime start, end;
    FileTimeRange(RecDoc(), start, end);
    FRange->SetFile(RecDoc());
    SetRange(start, end);
}

void TReplaceSet::showEvent(QShowEvent* aEvent) {
    TDocForm::showEvent(aEvent);
    FChannel->clear();
    if (const TRecFile* file = RecDoc())
        for (int i = 0; i < file->ChanCount(); ++i)
            if (const TRecChan* chan = file->GetRecChan(i))
                FChannel->addItem(QStr(chan->ChName()));
    // With no channels the index is -1.
    FChannel->setCurrentIndex(FChannel->count() > 0 ? 0 : -1);
    FValue->clear();
}

void TReplaceSet::SetRange(TDateTime aStart, TDateTime aEnd) {
    FRange->SetRange(aStart, aEnd);
}

void TReplaceSet::GetRange(TDateTime& aStart, TDateTime& aEnd) const {
    aStart = FRange->Start();
    aEnd = FRange->End();
}

// aEnd comes before aStart in the parameter list, and ReplaceClick passes them in that order.
int TReplaceSet::Replace(int aChan, bool aLow, double aValue, TDateTime aEnd, TDateTime aStart) {
    TRecFile* file = RecDoc();
    if (file == nullptr)
        return 0;
    const int count =
        ReplaceValues(*file, aChan, aLow, aValue, file->TimeToRow(aStart), file->TimeToRow(aEnd));
    // The count is reported even when it is 0.
    MsgBox(ReplaceResultText(count), mbOK);
    return count;
}

void TReplaceSet::ReplaceClick() {
    // FRange->Check runs first, so a bad range is reported before the value is looked at.
    if (!FRange->Check(*this))
        return;
    double value = 0;
    if (!TextToFloat(FValue->text(), value)) {
        MsgBox(TranslateText("Please enter an float"), mbOK);
        FValue->selectAll();
        FValue->setFocus();
        return;
    }
    TDateTime start, end;
    GetRange(start, end);
    // Low Replace is chosen when FLow is checked; otherwise High Replace.
    Replace(FChannel->currentIndex(), FLow->isChecked(), value, end, start);
    if (TChildView* view = DocMgr()->ActiveView())
        view->UpdateView();
    accept();
}
