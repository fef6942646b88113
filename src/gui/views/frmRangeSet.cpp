/*
 * A dialog that edits a time range and a row interval and applies both to a view. The constructor
 * builds the range box and interval field, binds the given view's document and fills the fields
 * through DoDocChanged. TargetView picks the view given at construction, or else the document
 * manager's active view. OkClick checks the range, then parses the interval, and writes both into
 * the target view only when both pass.
 */
#include "frmRangeSet.h"

#include "uGuiText.h"
#include "uRangeCheck.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uTimeRangeBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TRangeSet::TRangeSet(QWidget* aParent, TChildView* aView) : TDocForm(aParent), FView(aView) {
    if (aView != nullptr)
        BindDoc(aView->DocMgr());
    setObjectName("RangeSet");
    setWindowTitle(Tr("Range Setting"));

    auto* grid = new QGridLayout;
    FRange = new TTimeRangeBox(this, grid, 0);
    FInterval = new QLineEdit(this);
    FInterval->setObjectName("Interval");
    grid->addWidget(new QLabel(Tr("The intervening time:"), this), 3, 0);
    grid->addWidget(FInterval, 3, 1);
    grid->addWidget(new QLabel(Tr("interval"), this), 3, 2);

    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* close = new QPushButton(Tr("&Close"), this);
    close->setObjectName("CloseButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TRangeSet::OkClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Fills the fields from the target view or the document before the dialog is first shown.
    DoDocChanged();
}

TChildView* TRangeSet::TargetView() const {
    if (FView != nullptr)
        return FView;
    return DocMgr() != nullptr ? DocMgr()->ActiveView() : nullptr;
}

void TRangeSet::DoDocChanged() {
    TDateTime start, end;
    // Stays 1 when there is neither a view nor a document manager.
    int interval = 1;
    if (TChildView* view = TargetView()) {
        interval = view->Interval();
        try {
            view->GetSelectRange(start, end);
        } catch (const EConvertError&) {
            // A selection that cannot be converted leaves both ends at default times instead of
            // failing; the interval still comes from the view.
            start = end = TDateTime();
        }
    } else if (DocMgr() != nullptr) {
        DocMgr()->GetDialogRange(start, end, interval);
    }
    FRange->SetFile(RecDoc());
    SetRange(start, end);
    FInterval->setText(QString::number(interval));
}

void TRangeSet::SetRange(TDateTime aStart, TDateTime aEnd) {
    FRange->SetRange(aStart, aEnd);
}

void TRangeSet::GetRange(TDateTime& aStart, TDateTime& aEnd) const {
    aStart = FRange->Start();
    aEnd = FRange->End();
}

void TRangeSet::OkClick() {
    if (!FRange->Check(*this))
        return;
    TDateTime start, end;
    GetRange(start, end);
    std::string text = StdStr(FInterval->text());
    int interval = 0;
    const bool valid = ParseInterval(text, interval);
    // The field shows the text as ParseInterval left it, whether or not it parsed.
    FInterval->setText(QStr(text));
    if (!valid) {
        MsgBox(TranslateText(cMsgIntervalInvalid), mbOK);
        FInterval->selectAll();
        FInterval->setFocus();
        return;
    }
    // Without a target view OK only closes the dialog.
    if (TChildView* view = TargetView()) {
        view->SetTimeRange(start, end);
        view->SetInterval(interval);
    }
    accept();
}
