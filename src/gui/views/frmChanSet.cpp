/*
 * Lets the user pick which channels of the current document the views show, through a list with a
 * check box column and a name column. DoDocChanged rebuilds the list from the file, one line per
 * channel index in order, so line i stands for channel i. OkClick relies on that order to write
 * each line's state back with SetVisible, then refreshes every view and closes. Show All and Hide
 * All only change the check boxes; Cancel closes without touching the channels.
 */
#include "frmChanSet.h"

#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TChanSet::TChanSet(QWidget* aParent) : TDocForm(aParent) {
    setObjectName("ChanSet");
    setWindowTitle(Tr("Channel Hide"));
    resize(326, 326);

    FPropGrid = new QTreeWidget(this);
    FPropGrid->setObjectName("PropGrid");
    FPropGrid->setRootIsDecorated(false);
    FPropGrid->setUniformRowHeights(true);
    FPropGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FPropGrid->setHeaderLabels({Tr("Select"), Tr("Channel")});
    FPropGrid->header()->setMinimumHeight(20);
    FPropGrid->setColumnWidth(0, 68);
    FPropGrid->setColumnWidth(1, 200);

    auto* showAll = new QPushButton(Tr("&Show All"), this);
    showAll->setObjectName("ShowAllButton");
    auto* hideAll = new QPushButton(Tr("&Hide All"), this);
    hideAll->setObjectName("HideAllButton");
    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr("&Cancel"), this);
    cancel->setObjectName("CancelButton");
    // Not auto-default, so Enter goes to OK rather than to a focused bulk button.
    for (QPushButton* b : {showAll, hideAll})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showAll);
    buttons->addWidget(hideAll);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPropGrid);
    layout->addLayout(buttons);

    connect(showAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(hideAll, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(ok, &QPushButton::clicked, this, &TChanSet::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    DoDocChanged();
}

void TChanSet::DoDocChanged() {
    FPropGrid->clear();
    const TRecFile* file = RecDoc();
    if (file == nullptr)
        return;
    for (int i = 0; i < file->ChanCount(); ++i) {
        const TRecChan* chan = file->GetRecChan(i);
        auto* line = new QTreeWidgetItem(FPropGrid);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A missing channel still gets a line, unchecked and nameless, so line indexes stay
        // aligned with channel indexes.
        line->setCheckState(0, chan != nullptr && chan->Visible() ? Qt::Checked : Qt::Unchecked);
        line->setText(1, chan != nullptr ? QStr(chan->ChName()) : QString());
    }
}

void TChanSet::SetAllChecked(bool aValue) {
    for (int i = 0; i < FPropGrid->topLevelItemCount(); ++i)
        FPropGrid->topLevelItem(i)->setCheckState(0, aValue ? Qt::Checked : Qt::Unchecked);
}

void TChanSet::OkClick() {
    if (const TRecFile* file = RecDoc())
        for (int i = 0; i < FPropGrid->topLevelItemCount(); ++i)
            if (TRecChan* chan = file->GetRecChan(i))
                chan->SetVisible(FPropGrid->topLevelItem(i)->checkState(0) == Qt::Checked);
    // Runs even when there is no file, so the views redraw before the dialog closes.
    UpdateAllViews();
    accept();
}
