/*
 * Shows the accumulation totals of the bound or active document's file: a bold time label above a
 * three-column list (index, flow, therm) built from AccumRows, with Copy sending AccumCopyText to
 * the clipboard. The constructor builds the widgets and then calls DoDocChanged, which sets the
 * caption and fills the list from the file's SumData. With no file it fills from an empty
 * TSumData, so the form is cleared rather than keeping the previous document's values. Copy reads
 * SumData from the document when clicked, not from the rows the list shows.
 */
#include "frmSumData.h"

#include "uDataTools.h"
#include "uGuiText.h"
#include "uRecAccum.h"
#include "uRecFile.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TSumDataView::TSumDataView(QWidget* aParent, TRecDocMgr* aDoc) : TDocForm(aParent) {
    if (aDoc != nullptr)
        BindDoc(aDoc);
    setObjectName("SumDataView");
    setWindowTitle(Tr("Accumulation Report"));

    FTime = new QLabel(this);
    FTime->setObjectName("Label2");
    QFont bold = FTime->font();
    bold.setBold(true);
    FTime->setFont(bold);
    FList = NewReportList(this, "ListView1");
    FList->setHeaderLabels({Tr("Index"), Tr("Flow"), Tr("Therm")});
    FList->setColumnWidth(0, 60);
    FList->setColumnWidth(1, 100);
    FList->setColumnWidth(2, 100);
    FList->setMinimumSize(290, 260);

    auto* copy = new QPushButton(Tr("&Copy"), this);
    copy->setObjectName("CopyButton");
    // Copy is not auto-default and OK is the default, so Enter accepts the dialog instead of
    // copying.
    copy->setAutoDefault(false);
    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);

    auto* time = new QHBoxLayout;
    time->addWidget(new QLabel(Tr("Time:"), this));
    time->addWidget(FTime);
    time->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(time);
    layout->addWidget(FList, 1);
    layout->addLayout(buttons);

    connect(copy, &QPushButton::clicked, this, [this] {
        // Uses the document's totals as they are at click time; without a file nothing is put on
        // the clipboard.
        if (const TRecFile* file = RecDoc())
            CopyToClipboard(file->SumData());
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Must come last: ShowSumData writes to FTime and FList, which only exist from here on.
    DoDocChanged();
}

void TSumDataView::DoDocChanged() {
    SetDocCaption(this, DocMgr(), "Accumulation Report");
    ShowSumData(RecDoc() != nullptr ? RecDoc()->SumData() : TSumData{});
}

void TSumDataView::ShowSumData(const TSumData& aData) {
    FTime->setText(QStr(AccumTimeText(aData)));
    // One repaint for the whole list.
    FList->setUpdatesEnabled(false);
    FList->clear();
    QList<QTreeWidgetItem*> items;
    for (const TAccumRow& row : AccumRows(aData))
        items << new QTreeWidgetItem(QStringList{QStr(row.Index), QStr(row.Flow), QStr(row.Therm)});
    FList->addTopLevelItems(items);
    FList->setUpdatesEnabled(true);
}

void TSumDataView::CopyToClipboard(const TSumData& aData) {
    QApplication::clipboard()->setText(QStr(AccumCopyText(aData)));
}
