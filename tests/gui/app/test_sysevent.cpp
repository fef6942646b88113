// The event view: events from any thread, the 2000/1000 trimming, colours, the level, copy.
#include "AppTestKit.h"
#include "frmSysEvent.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <thread>

namespace {

QString MessageOf(const TSysEvent& aView, int aRow) {
    return aView.Model()->data(aView.Model()->index(aRow, 2), Qt::DisplayRole).toString();
}

// Lets every posted event arrive.
void Deliver() {
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestSysEvent : public QObject {
    Q_OBJECT
public:
    explicit TestSysEvent(const TAppTestHome&) {}

private Q_SLOTS:
    void TheFullListKeepsItsNewerHalf();
    void EventsFromOtherThreadsArriveWhole();
    void ErrorsAreRedAndDetailIsLeftOut();
    void CopyTakesTheSelectedRowsInOrder();
};

void TestSysEvent::TheFullListKeepsItsNewerHalf() {
    TSysEvent view;
    // The loop adds one event fewer than cMaxEvents, so nothing is trimmed yet and the last of the
    // 1999 rows, index 1998, holds event 1999.
    for (int i = 1; i < TSysEventModel::cMaxEvents; ++i)
        AddEvent("event " + std::to_string(i), lkInfo);
    Deliver();
    QCOMPARE(view.Model()->rowCount(), 1999);
    QCOMPARE(MessageOf(view, 1998), QString("event 1999"));

    // The 2000th drops the oldest 1000: event 1000 comes first, the new one last and current.
    AddEvent("event 2000", lkInfo);
    Deliver();
    // Once the list reaches cMaxEvents the oldest half goes: 2000 rows less 1000 leaves 1000, so
    // row 0 and row 999 are the bounds of what is kept.
    QCOMPARE(view.Model()->rowCount(), 1000);
    QCOMPARE(MessageOf(view, 0), QString("event 1001"));
    QCOMPARE(MessageOf(view, 999), QString("event 2000"));
    QCOMPARE(view.View()->currentIndex().row(), 999);

    // An empty message still takes a row, so the count grows from 1000 to 1001 and the new row's
    // text is empty.
    AddEvent("", lkInfo);
    Deliver();
    QCOMPARE(view.Model()->rowCount(), 1001);
    QCOMPARE(MessageOf(view, 1000), QString());
}

void TestSysEvent::EventsFromOtherThreadsArriveWhole() {
    TSysEvent view;
    // 4 threads of 200 events give 800 rows, below cMaxEvents, so no trimming can hide a lost or
    // split line.
    constexpr int cThreads = 4, cEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < cEach; ++i)
                LogEvent(0x0012, "Worker", lkInfo,
                         "thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // Every thread is joined before Deliver, so all 800 events are already queued when the rows
    // are counted.
    for (std::thread& t : threads)
        t.join();
    Deliver();
    QCOMPARE(view.Model()->rowCount(), cThreads * cEach);
    // Each thread's lines in its own order, each formatted "%.4X ident message".
    std::vector<int> next(cThreads, 0);
    for (int row = 0; row < view.Model()->rowCount(); ++row) {
        const QString text = MessageOf(view, row);
        const QStringList parts = text.split(' ');
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts[0], QString("0012"));
        QCOMPARE(parts[1], QString("Worker"));
        const int t = parts[3].toInt();
        // next[t] holds the line expected from thread t; lines of different threads may
        // interleave, but each thread's own lines must come 0, 1, 2 and on.
        QCOMPARE(parts[5].toInt(), next[size_t(t)]++);
        QVERIFY(view.Model()->Item(row).Thread != 0);
    }
}

void TestSysEvent::ErrorsAreRedAndDetailIsLeftOut() {
    TSysEvent view;
    // The view starts at level lkInfo, so lkDebug and lkLife are marked as not shown; only
    // lkExcept and lkError are expected in red.
    const struct {
        TLogKind Kind;
        bool Shown;
        QColor Color;
    } cases[] = {{lkExcept, true, Qt::red},   {lkError, true, Qt::red},  {lkAlarm, true, Qt::black},
                 {lkWarn, true, Qt::black},   {lkUser, true, Qt::black}, {lkInfo, true, Qt::black},
                 {lkDebug, false, Qt::black}, {lkLife, false, Qt::black}};
    for (const auto& c : cases)
        AddEvent("kind " + std::to_string(int(c.Kind)), c.Kind);
    Deliver();
    QCOMPARE(view.LogLevel(), lkInfo);
    int row = 0;
    // row advances only for shown kinds, so the hidden ones must leave no gap: the six shown kinds
    // sit in rows 0 to 5 in the order they were added.
    for (const auto& c : cases) {
        if (!c.Shown)
            continue;
        QCOMPARE(MessageOf(view, row), QString("kind %1").arg(int(c.Kind)));
        QCOMPARE(view.Model()->data(view.Model()->index(row, 0), Qt::ForegroundRole).value<QColor>(),
                 c.Color);
        ++row;
    }
    QCOMPARE(view.Model()->rowCount(), row);
}

void TestSysEvent::CopyTakesTheSelectedRowsInOrder() {
    TSysEvent view;
    for (const char* text : {"alpha", "beta", "gamma", "delta"})
        AddEvent(text, lkInfo);
    Deliver();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("stale");
    view.CopyAction()->trigger();
    QCOMPARE(clipboard->text(), QString()); // nothing selected: an empty text

    QItemSelectionModel* selection = view.View()->selectionModel();
    const auto rowFlags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Row 3 is selected before row 1, yet the expected text lists beta first: the copy follows the
    // rows' order in the model, not the order of selection.
    selection->select(view.Model()->index(3, 0), rowFlags);
    selection->select(view.Model()->index(1, 0), rowFlags);
    view.CopyAction()->trigger();
    const TEventRec& beta = view.Model()->Item(1);
    const TEventRec& delta = view.Model()->Item(3);
    // Each copied row reads "Tick Thread message", and rows are joined by a newline with none
    // after the last.
    QCOMPARE(
        clipboard->text(),
        QString("%1 %2 beta\n%3 %4 delta").arg(beta.Tick).arg(beta.Thread).arg(delta.Tick).arg(delta.Thread));

    view.SelectAllAction()->trigger();
    view.CopyAction()->trigger();
    // With all four rows selected the text splits into exactly four lines, so no newline trails
    // the last one.
    QCOMPARE(clipboard->text().split('\n').size(), 4);
}

KRO_APP_TEST_MAIN(TestSysEvent)
#include "test_sysevent.moc"
