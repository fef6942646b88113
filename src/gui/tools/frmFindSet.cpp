/*
 * Builds the Find dialog and drives the TRecFind held in FFind across clicks. FindClick reads the
 * fields into FFind only when CanNext is false: InitFind validates the value and tolerance, copies
 * channel, direction and start position, and starts the search at the active view's row. FindNext
 * then asks FFind for the next matching row and moves the active view there. Restart sets
 * FFind.Row to -1 and is called on every field change, document change and showing of the dialog,
 * so that the next Find reads the fields again.
 */
#include "frmFindSet.h"

#include "uDataTools.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindSet::TFindSet(QWidget* aParent, TRecDocMgr* aDoc) : TDocForm(aParent) {
    if (aDoc != nullptr)
        BindDoc(aDoc);
    setObjectName("FindSet");

    // Defaults: search for 0 with a tolerance of 0.05.
    FValue = new QLineEdit("0", this);
    FValue->setObjectName("FindValue");
    FTol = new QLineEdit("0.05", this);
    FTol->setObjectName("Tolerance");
    FChannel = new QComboBox(this);
    FChannel->setObjectName("Channel");
    FChannel->setMinimumWidth(160);
    FChannel->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* startGroup = new QGroupBox(this);
    FStartTime = new QRadioButton(startGroup);
    FStartTime->setObjectName("StartTime");
    FStartTime->setChecked(true);
    FEndTime = new QRadioButton(startGroup);
    FEndTime->setObjectName("EndTime");
    FCurrent = new QRadioButton(startGroup);
    FCurrent->setObjectName("CurrentPosition");
    auto* startLayout = new QVBoxLayout(startGroup);
    // The three start buttons share startGroup as parent, so Qt's auto-exclusive radio buttons
    // allow only one of them to be checked. FDown and FUp are kept apart the same way by dirGroup.
    for (QRadioButton* b : {FStartTime, FEndTime, FCurrent})
        startLayout->addWidget(b);
    auto* dirGroup = new QGroupBox(this);
    FDown = new QRadioButton(dirGroup);
    FDown->setObjectName("Down");
    FDown->setChecked(true);
    FUp = new QRadioButton(dirGroup);
    FUp->setObjectName("Up");
    auto* dirLayout = new QVBoxLayout(dirGroup);
    dirLayout->addWidget(FDown);
    dirLayout->addWidget(FUp);
    dirLayout->addStretch();

    auto* find = new QPushButton(this);
    find->setObjectName("FindButton");
    // Enter triggers Find; Cancel is kept from becoming the default button when it takes focus.
    find->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);

    auto* valueLabel = new QLabel(this);
    auto* tolLabel = new QLabel(this);
    auto* chanLabel = new QLabel(this);
    auto* grid = new QGridLayout;
    grid->addWidget(valueLabel, 0, 0);
    grid->addWidget(FValue, 0, 1);
    grid->addWidget(tolLabel, 1, 0);
    grid->addWidget(FTol, 1, 1);
    grid->addWidget(chanLabel, 2, 0);
    grid->addWidget(FChannel, 2, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(startGroup);
    groups->addWidget(dirGroup);
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(groups);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Each control is paired with untranslated text, so Retranslate can apply the current language
    // later. The entry for this sets the window title.
    FCaptions = {{this, N_("Find")},
                 {valueLabel, N_("Find value:")},
                 {tolLabel, N_("Tolerance:")},
                 {chanLabel, N_("Channel:")},
                 {startGroup, N_("Start position")},
                 {FStartTime, N_("Start Time")},
                 {FEndTime, N_("End Time")},
                 {FCurrent, N_("Current Position")},
                 {dirGroup, N_("Direction")},
                 {FDown, N_("Down")},
                 {FUp, N_("Up")},
                 {find, N_("&Find")},
                 {cancel, N_("&Cancel")}};
    // FChannel is still empty here, so the "All channels" item is titled by FillChannels in
    // DoDocChanged below, not by Retranslate.
    Retranslate();

    // Any change of what is searched, or where and which way, begins a new search.
    connect(FValue, &QLineEdit::textChanged, this, [this] { Restart(); });
    connect(FTol, &QLineEdit::textChanged, this, [this] { Restart(); });
    connect(FChannel, &QComboBox::currentIndexChanged, this, [this] { Restart(); });
    for (QRadioButton* b : {FStartTime, FCurrent, FDown, FUp})
        connect(b, &QRadioButton::clicked, this, [this] { Restart(); });
    // The search from the last row can only go up.
    connect(FEndTime, &QRadioButton::clicked, this, [this] {
        FUp->setChecked(true);
        Restart();
    });
    connect(find, &QPushButton::clicked, this, &TFindSet::FindClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    DoDocChanged();
}

// The checks run in a fixed order: labels, then any button (radio and push buttons), then group
// boxes. Only a control matching none of these, here the dialog itself, gets its window title set.
void TFindSet::Retranslate() {
    for (const TCaption& c : FCaptions) {
        const QString text = Tr(c.Text);
        if (auto* label = qobject_cast<QLabel*>(c.Control))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(c.Control))
            button->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(c.Control))
            group->setTitle(text);
        else if (auto* widget = qobject_cast<QWidget*>(c.Control))
            widget->setWindowTitle(text);
    }
    // Item 0 is the "All channels" placeholder, which is not in FCaptions, so it is retitled here.
    if (FChannel->count() > 0)
        FChannel->setItemText(0, Tr("All channels"));
}

void TFindSet::DoDocChanged() {
    FillChannels();
    Restart();
}

// Index 0 is "All channels" and the channels follow it. InitFind subtracts 1, so the placeholder
// becomes -1 and the first channel becomes 0.
void TFindSet::FillChannels() {
    // The blocker stops clear/addItem/setCurrentIndex from firing Restart for each item.
    // DoDocChanged and showEvent call Restart once afterwards.
    const QSignalBlocker blocker(FChannel);
    FChannel->clear();
    FChannel->addItem(Tr("All channels"));
    if (const TRecFile* file = RecDoc())
        for (int i = 0; i < file->ChanCount(); ++i)
            if (const TRecChan* chan = file->GetRecChan(i))
                FChannel->addItem(QStr(chan->ChName()));
    FChannel->setCurrentIndex(0);
}

// Each time the dialog is shown, the channel choice is reset to "All channels" and any search
// under way is dropped.
void TFindSet::showEvent(QShowEvent* aEvent) {
    TDocForm::showEvent(aEvent);
    Retranslate();
    FillChannels();
    Restart();
}

// Without a document there is nothing to continue.
bool TFindSet::CanNext() const {
    const TRecFile* file = RecDoc();
    return file != nullptr && FFind.CanNext(*file);
}

bool TFindSet::InitFind() {
    const TRecFile* file = RecDoc();
    if (file == nullptr)
        return false;
    double value = 0;
    if (!TextToFloat(FValue->text(), value)) {
        MsgBox(TranslateText("Please enter an float"), mbOK);
        FValue->selectAll();
        FValue->setFocus();
        return false;
    }
    // A tolerance that does not parse is turned into -1, so it gets the same message as a negative
    // one. A tolerance of 0 passes, since only values below 0 are refused.
    double tol = 0;
    if (!TextToFloat(FTol->text(), tol))
        tol = -1;
    if (tol < 0) {
        MsgBox(TranslateText("Please enter an float greater than zero"), mbOK);
        FTol->selectAll();
        FTol->setFocus();
        return false;
    }
    FFind.ToFind = value;
    FFind.Tol = tol;
    // Example: the first channel at combo index 1 gives Chan 0; "All channels" gives -1.
    FFind.Chan = FChannel->currentIndex() - 1;
    FFind.Down = FDown->isChecked();
    // Start Time is checked first, then End Time; anything else means the current position.
    const TFindStart start = FStartTime->isChecked() ? fsStartTime
                             : FEndTime->isChecked() ? fsEndTime
                                                     : fsCurrent;
    // Without an active view the search starts from the first row.
    TChildView* view = DocMgr()->ActiveView();
    FFind.Start(*file, start, view != nullptr ? view->GetRow() : 0);
    return true;
}

void TFindSet::FindNext() {
    const TRecFile* file = RecDoc();
    if (file == nullptr)
        return;
    // A negative row means no match; the view then stays where it was.
    const int row = FFind.FindNext(*file);
    if (row < 0) {
        MsgBox(TranslateText(cMsgNotFound), mbOK);
        return;
    }
    if (TChildView* view = DocMgr()->ActiveView())
        view->SetRow(row);
}

// When a search is under way, the fields are not read again. Otherwise a failed InitFind stops
// here with nothing moved. Update_Actions runs after every attempted step, so the main window's
// commands follow the new state of FFind.
void TFindSet::FindClick() {
    if (!CanNext() && !InitFind())
        return;
    FindNext();
    DocHost().Update_Actions();
}
