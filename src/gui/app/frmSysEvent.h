// The event view: a small tool window listing recent log events live. Any thread may add an
// event; it travels to the window as a posted event (WM_ADD_EVENT), so adding never blocks and
// never touches the window from a foreign thread. The window keeps at most 2000 events and drops
// the oldest 1000 when that count is reached. Closing it only hides it.
#pragma once

#include "uAppUtils.h"

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class QTableView;

// One event: what the sending thread knew when it made it.
struct TEventRec {
    TLogKind Kind = lkInfo;
    uint32_t Tick = 0;   // millisecond tick count
    uint32_t Thread = 0; // the thread id that log lines carry
    QString Text;
};

// The rows of the view, oldest first. Cells are formatted when the view asks for them.
class TSysEventModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int cMaxEvents = 2000; // reaching it drops the oldest cDropEvents
    static constexpr int cDropEvents = 1000;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& aIndex, int aRole) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole) const override;

    // Appends aRec; answers whether the oldest events were dropped to make room.
    bool Add(TEventRec aRec);
    void ClearItems();
    const TEventRec& Item(int aRow) const { return FList[size_t(aRow)]; }
    // The captions follow the language.
    void Retranslate();

private:
    std::vector<TEventRec> FList;
};

class TSysEvent : public QWidget {
    Q_OBJECT
public:
    static constexpr int cTickWidth = 70;
    static constexpr int cMessageWidth = 310;

    // Makes the view the one that the log receiver AppLog (installed with the application's hooks,
    // uCoreHooks.h) posts to, until it goes. There is one event view per process.
    explicit TSysEvent(QWidget* aParent = nullptr);
    ~TSysEvent() override;

    // The running event view, or null.
    static TSysEvent* Instance();

    // The highest kind the view accepts: always lkInfo.
    TLogKind LogLevel() const { return FLogLevel; }
    TSysEventModel* Model() const { return FModel; }
    QTableView* View() const { return cView; }
    QAction* CopyAction() const { return miCopy; }
    QAction* SelectAllAction() const { return miSelectAll; }

    void ClearItems();
    // The selected rows, in display order, as "tick thread text" lines.
    void CopyToClipboard();
    void SelectAll();

protected:
    bool event(QEvent* aEvent) override;
    // Ctrl+C and Ctrl+A in the list are the list's own: the main window's commands of the same
    // keys would otherwise share them, and a shared shortcut runs neither.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void AddItem(TEventRec aRec);
    void Retranslate();

    QTableView* cView;
    QMenu* cPopMenu;
    QAction* miCopy;
    QAction* miSelectAll;
    TSysEventModel* FModel;
    TLogKind FLogLevel = lkInfo;
};

// Adds an event for the view only (not the log file); any thread. Nothing when there is no
// event view or aKind is above its level.
void AddEvent(const std::string& aText, TLogKind aKind);
// The receiver of LogEvent: "%.4X %s %s" from the id, the source and the message, to AddEvent.
void AppLog(int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg);
