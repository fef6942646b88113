/*
 * Collects log events from any thread into a live table window. AddEvent, and AppLog which formats
 * core log lines for it, builds a record in the sending thread. Under gViewLock it posts the
 * record as a TAddEventMsg to the one registered view. The view's event handler then appends the
 * record to TSysEventModel in the GUI thread and scrolls to it. The model keeps records oldest
 * first, formats cells only when the table asks and trims itself when full. The view registers
 * itself at the end of construction and unregisters in its destructor, so senders find it only
 * while it exists.
 */
#include "frmSysEvent.h"

#include "uCmdIcons.h"
#include "uGuiText.h"
#include "uKroEvents.h"
#include "uTickCount.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// The running view. Senders on other threads read it under the lock and post while holding it,
// and the view clears it under the lock before it goes, so no event is ever posted to a view that
// is gone. Events still queued when the view goes are freed with it by Qt.
std::mutex gViewLock;
TSysEvent* gView = nullptr;
// The view's level, copied here at registration so senders can filter without touching the widget.
TLogKind gViewLevel = lkInfo;

// Carries one record to the GUI thread; event() moves Rec out of it.
class TAddEventMsg : public QEvent {
public:
    explicit TAddEventMsg(TEventRec aRec) : QEvent(WM_ADD_EVENT), Rec(std::move(aRec)) {}
    TEventRec Rec;
};

// N_ only marks the captions; headerData translates them each time it is asked, so they follow the
// current language.
const char* const cColumnCaptions[] = {N_("Tick"), N_("Thread"), N_("Message")};

} // namespace

// ---- TSysEventModel ----

int TSysEventModel::rowCount(const QModelIndex& aParent) const {
    // A flat table: only the invisible root has rows.
    return aParent.isValid() ? 0 : int(FList.size());
}

int TSysEventModel::columnCount(const QModelIndex& aParent) const {
    return aParent.isValid() ? 0 : 3;
}

QVariant TSysEventModel::data(const QModelIndex& aIndex, int aRole) const {
    // An invalid or out-of-range index yields an empty QVariant, which the view draws as nothing.
    if (!aIndex.isValid() || aIndex.row() >= int(FList.size()))
        return {};
    const TEventRec& rec = FList[size_t(aIndex.row())];
    switch (aRole) {
    case Qt::DisplayRole:
        switch (aIndex.column()) {
        case 0:
            return QString::number(rec.Tick);
        case 1:
            return QString::number(rec.Thread);
        default:
            return rec.Text;
        }
    case Qt::ForegroundRole:
        // Kinds up to and including lkError are drawn red, all others black.
        return QColor(rec.Kind <= lkError ? Qt::red : Qt::black);
    default:
        return {};
    }
}

QVariant TSysEventModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
    if (aOrientation == Qt::Horizontal && aRole == Qt::DisplayRole && aSection >= 0 && aSection < 3)
        return Tr(cColumnCaptions[aSection]);
    return QAbstractTableModel::headerData(aSection, aOrientation, aRole);
}

bool TSysEventModel::Add(TEventRec aRec) {
    const int count = int(FList.size());
    // The record is appended while one more row still stays below cMaxEvents, and the view is told
    // of just the new row.
    if (count + 1 < cMaxEvents) {
        beginInsertRows(QModelIndex(), count, count);
        FList.push_back(std::move(aRec));
        endInsertRows();
        return false;
    }
    // The list is full with this one: keep the newer half, the new event last.
    beginResetModel();
    FList.push_back(std::move(aRec));
    // Example: with 1999 rows, 1999 + 1 is not below 2000, so the new record makes 2000 and the
    // first 1000 are erased. That leaves 1000 rows with the new one last, and the reset tells the
    // view that every row moved.
    FList.erase(FList.begin(), FList.begin() + cDropEvents);
    endResetModel();
    return true;
}

void TSysEventModel::ClearItems() {
    beginResetModel();
    FList.clear();
    endResetModel();
}

void TSysEventModel::Retranslate() {
    // Sections 0 to 2 are all three columns; the view asks headerData again and gets the captions
    // in the new language.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 2);
}

// ---- TSysEvent ----

TSysEvent::TSysEvent(QWidget* aParent) : QWidget(aParent, Qt::Tool) {
    setObjectName("SysEvent");
    setWindowIcon(CommandIcon(ciEvent));
    FModel = new TSysEventModel(this);
    cView = new QTableView(this);
    cView->setModel(FModel);
    cView->setSelectionBehavior(QAbstractItemView::SelectRows);
    cView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cView->setShowGrid(true);
    cView->setGridStyle(Qt::SolidLine);
    cView->setWordWrap(false);
    cView->verticalHeader()->hide();
    cView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one font line plus 4 pixels, whatever their text.
    cView->verticalHeader()->setDefaultSectionSize(cView->fontMetrics().height() + 4);
    cView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    cView->horizontalHeader()->setStretchLastSection(true);
    cView->setColumnWidth(0, cTickWidth);
    cView->setColumnWidth(2, cMessageWidth);
    cView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key events for the table pass through eventFilter first.
    cView->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cView);

    cPopMenu = new QMenu(this);
    miCopy = new QAction(CommandIcon(ciCopy), QString(), this);
    miCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The shortcut only works inside this window and its table; addAction below makes it live
    // outside the popup menu.
    miCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(miCopy, &QAction::triggered, this, &TSysEvent::CopyToClipboard);
    miSelectAll = new QAction(CommandIcon(ciSelectAll), QString(), this);
    miSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    miSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(miSelectAll, &QAction::triggered, this, &TSysEvent::SelectAll);
    cPopMenu->addAction(miCopy);
    cPopMenu->addAction(miSelectAll);
    addAction(miCopy);
    addAction(miSelectAll);
    connect(cView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& aPos) { cPopMenu->popup(cView->viewport()->mapToGlobal(aPos)); });

    // 70 + 90 + 310 + 24 = 494 pixels wide, 360 high.
    resize(cTickWidth + 90 + cMessageWidth + 24, 360);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - frameGeometry().width() - 4, 120);
    Retranslate();

    {
        // Registration comes last, once the model and table that AddItem uses exist; the level for
        // senders is copied in the same locked step.
        std::lock_guard lock(gViewLock);
        gView = this;
        gViewLevel = FLogLevel;
    }
}

TSysEvent::~TSysEvent() {
    // After this no thread posts to this window any more: the log receiver (AppLog, installed with
    // the application's hooks) finds no view.
    {
        std::lock_guard lock(gViewLock);
        // The registration is cleared only when it is this view's, so a view registered since is
        // left in place.
        if (gView == this)
            gView = nullptr;
    }
    ClearItems();
}

TSysEvent* TSysEvent::Instance() {
    std::lock_guard lock(gViewLock);
    return gView;
}

void TSysEvent::ClearItems() {
    FModel->ClearItems();
}

void TSysEvent::CopyToClipboard() {
    QModelIndexList rows =
        cView->selectionModel() ? cView->selectionModel()->selectedRows() : QModelIndexList();
    // The selection comes in the order of the user's clicks, so it is sorted by row into display
    // order.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : rows) {
        const TEventRec& rec = FModel->Item(index.row());
        // Example: tick 123456, thread 7 and text "ready" give the line "123456 7 ready".
        lines << QString::number(rec.Tick) + ' ' + QString::number(rec.Thread) + ' ' + rec.Text;
    }
    // An empty selection puts an empty string on the clipboard.
    QApplication::clipboard()->setText(lines.join('\n'));
}

void TSysEvent::SelectAll() {
    cView->selectAll();
}

void TSysEvent::AddItem(TEventRec aRec) {
    QElapsedTimer timer;
    timer.start();
    // Only a trim that took over 100 ms is noted. AddEvent posts that note back to this view, so
    // it arrives later as a row of its own.
    if (FModel->Add(std::move(aRec)) && timer.elapsed() > 100)
        AddEvent("delete old log items, elapsed: " + std::to_string(timer.elapsed()), lkInfo);
    // Focus the newest row without touching what the user has selected.
    const QModelIndex last = FModel->index(FModel->rowCount() - 1, 0);
    cView->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    cView->scrollTo(last);
}

bool TSysEvent::event(QEvent* aEvent) {
    if (aEvent->type() == WM_ADD_EVENT) {
        // The record is moved out of the message, and Qt deletes the emptied message after
        // delivery.
        AddItem(std::move(static_cast<TAddEventMsg*>(aEvent)->Rec));
        return true;
    }
    if (aEvent->type() == WM_LANG_CHANGED) {
        Retranslate();
        return true;
    }
    return QWidget::event(aEvent);
}

bool TSysEvent::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == cView &&
        (aEvent->type() == QEvent::ShortcutOverride || aEvent->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(aEvent);
        const QKeySequence pressed(key->keyCombination());
        for (QAction* action : {miCopy, miSelectAll}) {
            if (action->shortcut() != pressed)
                continue;
            // Accepting a ShortcutOverride makes Qt hand the key to the table as a plain KeyPress
            // instead of resolving it as a shortcut. That KeyPress then triggers the matching
            // action here. Returning true keeps the table from handling either event itself.
            aEvent->accept();
            if (aEvent->type() == QEvent::KeyPress)
                action->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TSysEvent::showEvent(QShowEvent* aEvent) {
    FLogLevel = lkInfo;
    QWidget::showEvent(aEvent);
}

void TSysEvent::closeEvent(QCloseEvent* aEvent) {
    FLogLevel = lkInfo;
    // Closing only hides the window; it keeps collecting events.
    hide();
    // Ignoring the close keeps the widget alive, so its registration and its rows stay.
    aEvent->ignore();
}

void TSysEvent::Retranslate() {
    setWindowTitle(Tr("Event View"));
    miCopy->setText(Tr("&Copy"));
    const QString hint = Tr("Copy|Copies the selection and puts it on the Clipboard");
    // The hint splits on '|': "Copy" becomes the tooltip and the rest becomes the status tip.
    miCopy->setToolTip(hint.section('|', 0, 0));
    miCopy->setStatusTip(hint.section('|', 1));
    miSelectAll->setText(Tr("Select All"));
    FModel->Retranslate();
}

void AddEvent(const std::string& aText, TLogKind aKind) {
    // The record is filled before the lock is taken, so tick, thread and text are those of the
    // sender.
    TEventRec rec;
    rec.Kind = aKind;
    rec.Tick = GetTickCount();
    rec.Thread = TAsyncLogFile::CurrentThreadId();
    rec.Text = QStr(aText);
    std::lock_guard lock(gViewLock);
    if (!gView || aKind > gViewLevel)
        return;
    // Posting while still holding the lock means the destructor cannot clear gView between the
    // check and the post. postEvent takes ownership of the message.
    QCoreApplication::postEvent(gView, new TAddEventMsg(std::move(rec)));
}

void AppLog(int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg) {
    // Kinds above lkInfo never reach AddEvent.
    if (aKind > lkInfo)
        return;
    char id[16];
    // The id is written in at least four upper-case hex digits: 0x15 gives "0015", and the line
    // becomes "0015 TSingleInstance message". 16 bytes hold the eight digits of any 32-bit value.
    std::snprintf(id, sizeof id, "%.4X", unsigned(aId));
    AddEvent(std::string(id) + ' ' + aIdent + ' ' + aMsg, aKind);
}
