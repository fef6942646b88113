/*
 * Shows the record tree as a two-level QTreeWidget: one top-level row per port and, under it, one
 * row per device. Each row carries its node pointer and is painted by TDevRowDelegate. FRows maps
 * nodes to rows and each node is told its row through SetViewNode, so both links must be cut
 * together whenever rows go. Device rows are made only when a port row first unfolds. The tree
 * reports changes through NodeAdded, NodeRemoving, NodeChanged and NoticeChanged, the last from
 * any thread and batched onto the window's thread. The context menu opens the port and device
 * dialogs; editing is refused while the tree or the node's port is active.
 */
#include "frmDevTree.h"

#include "frmAddDevice.h"
#include "frmAddPort.h"
#include "uAppUtils.h"
#include "uChartTypes.h"
#include "uDataTools.h"
#include "uGuiText.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// Each row holds two text lines, the caption and the notice, each getting half of this height.
constexpr int cRowHeight = 48;
// The room between a row's frame and its texts.
constexpr int cTextMargin = 4;
// The row's node, stored as void*; NodeOf and the delegate read it back.
constexpr int cNodeRole = Qt::UserRole;
// A port row whose device rows have been made.
constexpr int cFilledRole = Qt::UserRole + 1;

// Both arrays follow the menu item order up to miCount. Texts are translated in Retranslate; names
// become the actions' object names.
const char* const cMenuTexts[TDevTreeForm::miCount] = {
    N_("Add &Port"),   N_("Edit Port"),     N_("Delete Port"), N_("Add &Device"),
    N_("Edit Device"), N_("Delete Device"), N_("&Unfold All"), N_("&Fold All")};
const char* const cMenuNames[TDevTreeForm::miCount] = {"AddPort",    "EditPort",  "DelPort",   "AddDevice",
                                                       "EditDevice", "DelDevice", "UnfoldAll", "FoldAll"};

TRecNode* NodeOf(const QTreeWidgetItem* aRow) {
    return aRow != nullptr ? static_cast<TRecNode*>(aRow->data(0, cNodeRole).value<void*>()) : nullptr;
}

// The outline of aRect on its own border pixels.
void FrameRect(QPainter& aPainter, const QRect& aRect, const QColor& aColor) {
    aPainter.setPen(aColor);
    aPainter.setBrush(Qt::NoBrush);
    // A rectangle drawn with a one-pixel pen covers one pixel past its right and bottom edges, so
    // it is shrunk by one there: a 10x10 rect is drawn as 9x9 and covers exactly pixels 0..9.
    aPainter.drawRect(aRect.adjusted(0, 0, -1, -1));
}

// Paints a row: a sunken frame filled with the node's state colour, the focus mark, and the
// caption above the state text.
class TDevRowDelegate : public QStyledItemDelegate {
public:
    TDevRowDelegate(const TDevTreeForm& aForm, QObject* aParent)
        : QStyledItemDelegate(aParent), FForm(aForm) {}

    // Width 0 leaves the width to the stretched single column; only the height is fixed.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, cRowHeight}; }

    void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption,
               const QModelIndex& aIndex) const override {
        const auto* node = static_cast<const TRecNode*>(aIndex.data(cNodeRole).value<void*>());
        if (node == nullptr)
            return;
        const QRect cell = aOption.rect;
        const QPalette& pal = aOption.palette;
        aPainter->save();
        // The Dark outline is inset 2 pixels at the sides and 1 at top and bottom. The Shadow
        // outline shares its top-left corner but is one pixel in at right and bottom, which gives
        // the sunken look; the fill goes inside it.
        QRect r = cell.adjusted(2, 1, -2, -1);
        FrameRect(*aPainter, r, pal.color(QPalette::Dark));
        r.adjust(0, 0, -1, -1);
        FrameRect(*aPainter, r, pal.color(QPalette::Shadow));
        aPainter->fillRect(r.adjusted(1, 1, -1, -1), ToQColor(node->GetColor(ncNodeBack)));

        // An 8x8 blue square near the top-right corner, because QRect from two points is
        // inclusive: a cell ending at x 200 gets a square over columns 190..197.
        if (node == FForm.FocusNode()) {
            const int right = cell.x() + cell.width();
            aPainter->fillRect(QRect(QPoint(right - 10, cell.y() + 2), QPoint(right - 3, cell.y() + 9)),
                               Qt::blue);
        }

        // With a 48-pixel row, the caption fills the upper 24 pixels and the notice the lower 24,
        // each elided at the right to fit.
        const QRect text = cell.adjusted(cTextMargin, 0, -cTextMargin, 0);
        const int half = text.height() / 2;
        const QRect upper(text.x(), text.y(), text.width(), half);
        const QRect lower(text.x(), text.y() + half, text.width(), text.height() - half);
        aPainter->setPen(pal.color(QPalette::WindowText));
        aPainter->setFont(aOption.font);
        const QFontMetrics metrics(aOption.font);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        aPainter->drawText(upper, flags,
                           metrics.elidedText(QStr(node->Caption()), Qt::ElideRight, upper.width()));
        aPainter->drawText(lower, flags,
                           metrics.elidedText(QStr(node->Notice()), Qt::ElideRight, lower.width()));
        aPainter->restore();
    }

private:
    const TDevTreeForm& FForm;
};

} // namespace

TDevTreeForm::TDevTreeForm(TRecTree& aTree, QWidget* aParent) : QWidget(aParent), FTree(&aTree) {
    setObjectName("DevTreeForm");
    FTreeView = new QTreeWidget(this);
    FTreeView->setObjectName("DevTree");
    FTreeView->setColumnCount(1);
    FTreeView->setHeaderHidden(true);
    FTreeView->header()->setStretchLastSection(true);
    FTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTreeView->setUniformRowHeights(true);
    // With no selection, the current item is still tracked, and it alone drives the focus node.
    FTreeView->setSelectionMode(QAbstractItemView::NoSelection);
    // A single click already folds a port row (RowClicked), so double-click expansion is turned
    // off.
    FTreeView->setExpandsOnDoubleClick(false);
    FTreeView->setItemDelegate(new TDevRowDelegate(*this, FTreeView));
    FTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTreeView);

    FMenu = new QMenu(this);
    FMenu->setObjectName("DevTreeMenu");
    for (int i = 0; i < miCount; ++i) {
        if (i == miAddDevice || i == miUnfoldAll)
            FMenu->addSeparator();
        // Actions start without text; Retranslate, called below, gives them their captions.
        FItems[size_t(i)] = FMenu->addAction(QString());
        FItems[size_t(i)]->setObjectName(cMenuNames[i]);
    }
    connect(FItems[miAddPort], &QAction::triggered, this, &TDevTreeForm::AddPortClick);
    connect(FItems[miEditPort], &QAction::triggered, this, &TDevTreeForm::EditPortClick);
    connect(FItems[miDelPort], &QAction::triggered, this, &TDevTreeForm::DelPortClick);
    connect(FItems[miAddDevice], &QAction::triggered, this, &TDevTreeForm::AddDeviceClick);
    connect(FItems[miEditDevice], &QAction::triggered, this, &TDevTreeForm::EditDeviceClick);
    connect(FItems[miDelDevice], &QAction::triggered, this, &TDevTreeForm::DelDeviceClick);
    connect(FItems[miUnfoldAll], &QAction::triggered, this, [this] { ExpandAll(true); });
    connect(FItems[miFoldAll], &QAction::triggered, this, [this] { ExpandAll(false); });
    Retranslate();

    connect(FTreeView, &QTreeWidget::customContextMenuRequested, this, &TDevTreeForm::ShowPopup);
    connect(FTreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* aRow) { RowClicked(aRow); });
    // Unfolding by the arrow also goes through FillPort, so device rows exist whenever a port row
    // is open.
    connect(FTreeView, &QTreeWidget::itemExpanded, this, &TDevTreeForm::FillPort);
    connect(FTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* aRow) { FocusChanged(aRow); });

    // The rows of what the tree holds already; then the tree tells this window of every change.
    for (int i = 0; i < FTree->PortCount(); ++i)
        NewRow(FTree->Port(i), nullptr, i);
    FTree->SetViewTree(this);
}

TDevTreeForm::~TDevTreeForm() {
    if (FTree == nullptr)
        return; // the tree has gone, and taken the rows with it
    // Only unregisters when this form is still the tree's view, so another window registered since
    // is left alone.
    if (FTree->ViewTree() == this)
        FTree->SetViewTree(nullptr);
    // Nodes still shown let go of their rows (a tree that has gone has taken its rows already).
    for (const auto& [node, row] : FRows)
        const_cast<TRecNode*>(node)->SetViewNode(nullptr);
}

QTreeWidgetItem* TDevTreeForm::RowOf(const TRecNode* aNode) const {
    const auto it = FRows.find(aNode);
    return it != FRows.end() ? it->second : nullptr;
}

// Places the row at aIndex among its siblings, then links node and row both ways.
QTreeWidgetItem* TDevTreeForm::NewRow(TRecNode* aNode, QTreeWidgetItem* aParentRow, int aIndex) {
    auto* row = new QTreeWidgetItem;
    row->setData(0, cNodeRole, QVariant::fromValue<void*>(aNode));
    if (aParentRow == nullptr) {
        // A port row shows that it can unfold; its device rows come when it first does.
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        row->setData(0, cFilledRole, false);
        FTreeView->insertTopLevelItem(aIndex, row);
    } else {
        aParentRow->insertChild(aIndex, row);
    }
    FRows[aNode] = row;
    aNode->SetViewNode(row);
    return row;
}

void TDevTreeForm::FillPort(QTreeWidgetItem* aPortRow) {
    // Only unfilled top-level rows are filled. The mark is set before the count check, so an empty
    // port is not visited again; devices added later arrive through NodeAdded.
    if (aPortRow == nullptr || aPortRow->parent() != nullptr || aPortRow->data(0, cFilledRole).toBool())
        return;
    aPortRow->setData(0, cFilledRole, true);
    const TRecNode* port = NodeOf(aPortRow);
    if (port == nullptr || port->Count() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < port->Count(); ++i)
        NewRow(port->GetItem(i), aPortRow, i);
    QApplication::restoreOverrideCursor();
}

void TDevTreeForm::SetExpanded(QTreeWidgetItem* aPortRow, bool aExpand) {
    // Fills before unfolding so the children exist; the itemExpanded signal that follows reaches
    // FillPort, which returns at once because the row is marked.
    if (aExpand)
        FillPort(aPortRow);
    aPortRow->setExpanded(aExpand);
}

void TDevTreeForm::ForgetRows(QTreeWidgetItem* aRow) {
    // Children first, then the row itself; the rows are only unlinked here, and the caller deletes
    // them.
    for (int i = 0; i < aRow->childCount(); ++i)
        ForgetRows(aRow->child(i));
    if (TRecNode* node = NodeOf(aRow)) {
        FRows.erase(node);
        node->SetViewNode(nullptr);
    }
}

void TDevTreeForm::RepaintRow(const TRecNode* aNode) {
    // A node without a row, such as a device of a port never unfolded, repaints nothing.
    if (QTreeWidgetItem* row = RowOf(aNode))
        FTreeView->viewport()->update(FTreeView->visualItemRect(row));
}

// ---- the tree's calls ----

void TDevTreeForm::NodeAdded(TRecNode* aNode) {
    // A port gets a top-level row at its index. A device gets a row only when its port's row is
    // filled; otherwise it appears when the port first unfolds.
    TRecNode* parent = aNode->Parent();
    if (parent == FTree) {
        NewRow(aNode, nullptr, aNode->GetIndex());
    } else if (QTreeWidgetItem* portRow = RowOf(parent); portRow && portRow->data(0, cFilledRole).toBool()) {
        NewRow(aNode, portRow, aNode->GetIndex());
    }
}

void TDevTreeForm::NodeRemoving(TRecNode* aNode) {
    if (aNode == FTree) {
        // The tree is going with every node: no row may refer to one afterwards.
        FTree = nullptr;
        FRows.clear();
        FFocusNode = nullptr;
        // Signals are blocked so that clearing does not emit currentItemChanged into FocusChanged
        // with nodes that are going.
        const QSignalBlocker blocker(FTreeView);
        FTreeView->clear();
        return;
    }
    QTreeWidgetItem* row = RowOf(aNode);
    if (row == nullptr)
        return;
    // Unlinks the row and its children before deleting it; the focus node is then read again from
    // whatever row is current afterwards.
    ForgetRows(row);
    delete row;
    FFocusNode = NodeOf(FTreeView->currentItem());
}

void TDevTreeForm::NodeChanged(TRecNode* aNode) {
    RepaintRow(aNode);
}

void TDevTreeForm::NoticeChanged(TRecNode* aNode) {
    // Any thread: the node is only remembered here. The first of a batch asks the window's thread
    // to repaint; that pass takes the whole batch.
    bool first = false;
    {
        // FNoticed is shared between threads and guarded by this mutex. Three notices arriving
        // before a flush queue a single FlushNotices call.
        std::lock_guard<std::mutex> lock(FNoticeLock);
        first = FNoticed.empty();
        FNoticed.insert(aNode);
    }
    if (first)
        QMetaObject::invokeMethod(this, &TDevTreeForm::FlushNotices, Qt::QueuedConnection);
}

void TDevTreeForm::FlushNotices() {
    std::unordered_set<const TRecNode*> nodes;
    {
        std::lock_guard<std::mutex> lock(FNoticeLock);
        // Swapped under the lock, so a notice arriving during the repaint starts a new batch and
        // queues another flush.
        nodes.swap(FNoticed);
    }
    // A node without a row is not shown, or has gone meanwhile: nothing of it is read.
    for (const TRecNode* node : nodes)
        RepaintRow(node);
}

void TDevTreeForm::ExpandNode(TRecNode* aNode, bool aExpand) {
    // Only port rows unfold; a device node, or a node without a row, is ignored.
    if (QTreeWidgetItem* row = RowOf(aNode); row && row->parent() == nullptr)
        SetExpanded(row, aExpand);
}

void TDevTreeForm::ExpandAll(bool aExpand) {
    for (int i = 0; i < FTreeView->topLevelItemCount(); ++i)
        SetExpanded(FTreeView->topLevelItem(i), aExpand);
}

// ---- focus, clicks and the popup menu ----

void TDevTreeForm::FocusChanged(QTreeWidgetItem* aRow) {
    // The callback is made only for a row that has a node.
    FFocusNode = NodeOf(aRow);
    if (FFocusNode != nullptr && FFNChanged)
        FFNChanged(FFocusNode);
}

void TDevTreeForm::RowClicked(QTreeWidgetItem* aRow) {
    // The click that closed the popup is swallowed once. After that, a port row toggles its
    // folding and a device row is reported through the callback.
    if (FPoping) {
        FPoping = false;
        return;
    }
    TRecNode* node = NodeOf(aRow);
    if (node == nullptr)
        return;
    if (aRow->parent() == nullptr)
        SetExpanded(aRow, !aRow->isExpanded());
    else if (FFNChanged)
        FFNChanged(node);
}

TRecPort* TDevTreeForm::FocusPort() const {
    // A node whose parent is the tree is a port, which the static_cast relies on.
    return FFocusNode != nullptr && FFocusNode->Parent() == FTree ? static_cast<TRecPort*>(FFocusNode)
                                                                  : nullptr;
}

TRecDevice* TDevTreeForm::FocusDevice() const {
    // A node below a port is cast with dynamic_cast, so a node that is not a device yields null.
    return FFocusNode != nullptr && FFocusNode->Parent() != nullptr && FFocusNode->Parent() != FTree
               ? dynamic_cast<TRecDevice*>(FFocusNode)
               : nullptr;
}

bool TDevTreeForm::CanEdit(const TRecNode* aNode) const {
    if (FTree == nullptr || FTree->Active())
        return false;
    // The port of the node (the node itself for a port) must be closed: its threads walk its devices.
    const TRecNode* port = aNode;
    while (port != nullptr && port->Parent() != FTree)
        port = port->Parent();
    // A null node (nothing focused) is editable whenever the tree is idle; a device whose port is
    // active is not.
    return port == nullptr || !port->Active();
}

void TDevTreeForm::UpdateMenu() {
    Retranslate();
    const bool port = FocusPort() != nullptr;
    const bool device = FocusDevice() != nullptr;
    const bool editable = CanEdit(FFocusNode);
    // Add Port is always shown and enabled whenever the tree is idle; the other items follow the
    // focus kind and CanEdit. The fold items are never hidden or disabled here.
    FItems[miAddPort]->setVisible(true);
    FItems[miEditPort]->setVisible(port);
    FItems[miDelPort]->setVisible(port);
    FItems[miAddDevice]->setVisible(port);
    FItems[miEditDevice]->setVisible(device);
    FItems[miDelDevice]->setVisible(device);
    const bool running = FTree == nullptr || FTree->Active();
    for (int i = miAddPort; i <= miDelDevice; ++i)
        FItems[size_t(i)]->setEnabled(i == miAddPort ? !running : editable);
}

void TDevTreeForm::PrepareMenu(const QPoint& aPos) {
    // A right click makes the clicked row current. On empty space itemAt returns null, the focus
    // becomes null and only Add Port is shown.
    QTreeWidgetItem* row = FTreeView->itemAt(aPos);
    if (row != FTreeView->currentItem())
        FTreeView->setCurrentItem(row);
    // Set directly as well, since no signal comes when the row was current already.
    FFocusNode = NodeOf(row);
    UpdateMenu();
}

void TDevTreeForm::ShowPopup(const QPoint& aPos) {
    PrepareMenu(aPos);
    // Set before exec so the click that closes the menu is recognized in RowClicked.
    FPoping = true;
    FMenu->exec(FTreeView->viewport()->mapToGlobal(aPos));
    // A click that closed the menu has been delivered by now; a later one is the user's.
    QTimer::singleShot(0, this, [this] { FPoping = false; });
}

// ---- the commands ----

void TDevTreeForm::AddPortClick() {
    if (FTree == nullptr || FTree->Active())
        return;
    // The new port stays owned here and is given to the tree only when the dialog is accepted; on
    // cancel it is destroyed on return.
    std::unique_ptr<TRecPort> port = FTree->CreatePort();
    TAddPort dlg(this);
    dlg.LoadSettings(port.get());
    if (ExecCentred(dlg, nullptr) == QDialog::Accepted)
        FTree->AddPort(std::move(port));
}

void TDevTreeForm::EditPortClick() {
    TRecPort* port = FocusPort();
    if (port == nullptr || !CanEdit(port))
        return;
    TAddPort dlg(this);
    dlg.LoadSettings(port);
    dlg.setWindowTitle(Tr("Edit Port"));
    if (ExecCentred(dlg, nullptr) == QDialog::Accepted)
        FTree->NodeEdited(port);
}

void TDevTreeForm::DelPortClick() {
    TRecPort* port = FocusPort();
    if (port == nullptr || !CanEdit(port))
        return;
    // The port and its devices are deleted only after a Yes.
    if (ShowMsg(static_cast<QWidget*>(this),
                TranslateText("Are you sure you want to delete port and all associated devices?"),
                mbYesNo | mbIconQuestion) == idYes)
        FTree->DelPort(port->GetIndex());
}

void TDevTreeForm::AddDeviceClick() {
    TRecPort* port = FocusPort();
    if (port == nullptr || !CanEdit(port))
        return;
    // As for ports: the device reaches its port only when the dialog is accepted.
    std::unique_ptr<TRecDevice> dev = FTree->CreateDevice(port);
    TAddDevice dlg(this);
    dlg.LoadSettings(dev.get());
    if (ExecCentred(dlg, nullptr) == QDialog::Accepted)
        FTree->AddDevice(port, std::move(dev));
}

void TDevTreeForm::EditDeviceClick() {
    TRecDevice* dev = FocusDevice();
    if (dev == nullptr || !CanEdit(dev))
        return;
    TAddDevice dlg(this);
    dlg.LoadSettings(dev);
    if (ExecCentred(dlg, nullptr) == QDialog::Accepted)
        FTree->NodeEdited(dev);
}

void TDevTreeForm::DelDeviceClick() {
    TRecDevice* dev = FocusDevice();
    // A device is deleted without asking, provided its port allows editing.
    if (dev != nullptr && CanEdit(dev))
        FTree->DelDevice(dev);
}

// ---- texts ----

void TDevTreeForm::Retranslate() {
    // Called at construction and each time the menu is prepared, so a language change shows in the
    // next popup.
    for (int i = 0; i < miCount; ++i)
        FItems[size_t(i)]->setText(Tr(cMenuTexts[i]));
}
