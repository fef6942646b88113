// TDevTreeForm: the device tree window of multi-device mode, docked at the main window's left edge.
//
// Each port and each device is a row of two lines, the node's caption above its state text, on
// the state's colour; the focused row carries a blue mark. A port's device rows are made when the
// port is first unfolded. A popup menu adds, edits and deletes ports and devices through the port
// and device dialogs, and folds or unfolds the ports; while acquisition runs nothing can be changed.
// Focusing or clicking a device tells the main window (OnFocusNodeChanged).
//
// The window is the tree's view (TDevTreeObserver): the tree tells it about every row to add or
// remove. State texts change in the recorders' threads; the window collects the nodes whose text
// changed and repaints their rows in its own thread, once per batch, and only for nodes that still
// have a row. It unregisters from the tree when it goes.
#pragma once

#include "uDevTree.h"

#include <QWidget>

#include <array>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class TDevTreeForm : public QWidget, public TDevTreeObserver {
    Q_OBJECT
public:
    // The items of the popup menu, in menu order.
    enum TMenuItem {
        miAddPort,
        miEditPort,
        miDelPort,
        miAddDevice,
        miEditDevice,
        miDelDevice,
        miUnfoldAll,
        miFoldAll,
        miCount
    };
    using TFocusNodeChanged = std::function<void(TRecNode* aNode)>;

    // Shows aTree; the tree's window is this one from now on. A tree that goes first tells the
    // window, which then shows nothing.
    explicit TDevTreeForm(TRecTree& aTree, QWidget* aParent = nullptr);
    ~TDevTreeForm() override;

    // The node of the focused row, or none.
    TRecNode* FocusNode() const { return FFocusNode; }
    void SetOnFocusNodeChanged(TFocusNodeChanged aEvent) { FFNChanged = std::move(aEvent); }

    QTreeWidget* TreeControl() const { return FTreeView; }
    QTreeWidgetItem* RowOf(const TRecNode* aNode) const;
    QMenu* PopupMenu() const { return FMenu; }
    QAction* MenuItem(TMenuItem aItem) const { return FItems[size_t(aItem)]; }
    // What the popup menu does when it opens at aPos (in the tree control's viewport): the row
    // there becomes the focused one (none on an empty area), then the items' visibility and
    // enabling follow the focused node and whether acquisition runs.
    void PrepareMenu(const QPoint& aPos);
    void UpdateMenu();

    // The menu's commands, on the focused node. "&Unfold All" and "&Fold All" are ExpandAll.
    void AddPortClick();
    void EditPortClick();
    void DelPortClick();
    void AddDeviceClick();
    void EditDeviceClick();
    void DelDeviceClick();

    // TDevTreeObserver
    void NodeAdded(TRecNode* aNode) override;
    void NodeRemoving(TRecNode* aNode) override;
    void NodeChanged(TRecNode* aNode) override;
    void NoticeChanged(TRecNode* aNode) override;
    void ExpandNode(TRecNode* aNode, bool aExpand) override;
    void ExpandAll(bool aExpand) override;

private:
    QTreeWidgetItem* NewRow(TRecNode* aNode, QTreeWidgetItem* aParentRow, int aIndex);
    // The device rows of a port row, made on its first unfolding.
    void FillPort(QTreeWidgetItem* aPortRow);
    void SetExpanded(QTreeWidgetItem* aPortRow, bool aExpand);
    void ForgetRows(QTreeWidgetItem* aRow);
    void RepaintRow(const TRecNode* aNode);
    void FlushNotices();
    void ShowPopup(const QPoint& aPos);
    void RowClicked(QTreeWidgetItem* aRow);
    void FocusChanged(QTreeWidgetItem* aRow);
    void Retranslate();
    // Changes are refused while acquisition runs or the node's port is open.
    bool CanEdit(const TRecNode* aNode) const;
    TRecPort* FocusPort() const;
    TRecDevice* FocusDevice() const;

    TRecTree* FTree; // none once the tree has gone
    QTreeWidget* FTreeView;
    QMenu* FMenu;
    std::array<QAction*, miCount> FItems{};
    TRecNode* FFocusNode = nullptr;
    TFocusNodeChanged FFNChanged;
    // The popup menu has just been open: the click that closed it changes nothing.
    bool FPoping = false;
    std::unordered_map<const TRecNode*, QTreeWidgetItem*> FRows;

    // Nodes whose state text changed, from any thread; repainted in the window's thread.
    std::mutex FNoticeLock;
    std::unordered_set<const TRecNode*> FNoticed;
};
