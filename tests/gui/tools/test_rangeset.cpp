// The range dialog: pre-set from the active view (or the whole document without one), its checks
// and messages in order, and what OK does to the view.
#include "../views/ViewTestKit.h"
#include "frmRangeSet.h"
#include "uPickers.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

namespace {

// A view that keeps its interval and ignores time ranges, as the bar view does.
class TPlainView : public TChildView {
public:
    using TChildView::TChildView;
};

// Finds the dialog's pickers once by object name; Start and End each join a date picker with its
// time picker through PickerDateTime.
struct TPickers {
    QDateEdit *StartDate, *EndDate;
    QTimeEdit *StartTime, *EndTime;
    QLineEdit *Interval, *RangeText;
    explicit TPickers(TRangeSet& aDlg)
        : StartDate(aDlg.findChild<QDateEdit*>("StartDate")), EndDate(aDlg.findChild<QDateEdit*>("EndDate")),
          StartTime(aDlg.findChild<QTimeEdit*>("StartTime")), EndTime(aDlg.findChild<QTimeEdit*>("EndTime")),
          Interval(aDlg.findChild<QLineEdit*>("Interval")),
          RangeText(aDlg.findChild<QLineEdit*>("RangeText")) {}
    TDateTime Start() const { return PickerDateTime(StartDate, StartTime); }
    TDateTime End() const { return PickerDateTime(EndDate, EndTime); }
};

} // namespace

// Each slot opens its own TViewTestEnv, so range messages are recorded in env.Hooks and every case
// starts on a new sample document.
class TestRangeSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ChecksInOrderAndAppliesOnlyWhatPasses();
    void StartsFromTheActiveViewsSelectionAndInterval();
    void WithoutAnActiveViewStartsFromTheWholeDocument();
    void AViewWithoutTimeRangesOnlyTakesTheInterval();
    void EndButtonsJumpToTheFilesEnds();
};

// The table also fixes the order of the checks: a reversed range outside the file gets the
// start-before-end message, and both ends outside get only "Out of start time!", so each OK
// reports a single message, the first failed check.
void TestRangeSet::ChecksInOrderAndAppliesOnlyWhatPasses() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 2);
    const TDateTime first = doc->Data().GetStartTime(), last = doc->Data().GetEndTime();
    const TDateTime mid = doc->Data().RowToTime(50);
    struct TCase {
        const char* Name;
        TDateTime Start, End;
        const char* Interval;
        const char* Message; // "" when accepted
        const char* IntervalAfter;
    } cases[] = {
        {"the file's own ends", first, last, " 5 ", "", "5"},
        {"a range inside", doc->Data().RowToTime(10), doc->Data().RowToTime(19), "1", "", "1"},
        {"start equals end", mid, mid, "1", "Be sure start time less than end time!", "1"},
        {"reversed and outside", first.AddSeconds(-10), first.AddSeconds(-20), "0",
         "Be sure start time less than end time!", "0"},
        {"start before the file", first.AddSeconds(-1), last, "1", "Out of start time!", "1"},
        {"both ends outside", first.AddSeconds(-1), last.AddSeconds(1), "x", "Out of start time!", "x"},
        {"end after the file", first, last.AddSeconds(1), "1", "Out of end time!", "1"},
        {"interval zero", first, last, "0", "Please enter an integer greater than zero", "0"},
        {"interval negative", first, last, " -2", "Please enter an integer greater than zero", "-2"},
        {"interval not a number", first, last, "abc", "Please enter an integer greater than zero", "abc"},
        {"interval empty", first, last, "  ", "Please enter an integer greater than zero", ""},
    };
    // The grid is reset to interval 1 and activated on every pass, so each case starts from a full
    // 100-line view that the dialog takes as its target.
    for (const TCase& c : cases) {
        TGridView* grid = TViewTestEnv::Grid(doc);
        grid->ApplyFilter(1);
        grid->ViewActivate();
        env.Hooks.Messages.clear();

        // A new dialog on every pass, built after activation, so it reads the freshly reset view.
        TRangeSet dlg;
        TPickers p(dlg);
        dlg.SetRange(c.Start, c.End);
        p.Interval->setText(c.Interval);
        dlg.OkClick();

        // An empty Message means the case is expected to pass every check.
        const bool accepted = *c.Message == '\0';
        QVERIFY2(env.Hooks.Texts() == (accepted ? QStringList() : QStringList{c.Message}), c.Name);
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        // The interval text is trimmed whether or not OK passes: " 5 " becomes "5", " -2" becomes
        // "-2" and "  " becomes "".
        QCOMPARE(p.Interval->text(), QString(c.IntervalAfter));
        if (!accepted) {
            QCOMPARE(env.Hooks.Messages[0].Caption, QString("Range Setting"));
            // 100 is the line count left by ApplyFilter(1), so a refused OK changes nothing in the
            // view.
            QCOMPARE(grid->LineCount(), 100); // the view is untouched
            continue;
        }
        const int interval = QString(c.IntervalAfter).toInt();
        QCOMPARE(grid->Interval(), interval);
        QCOMPARE(grid->LineToRow(0), doc->Data().TimeToRow(c.Start));
        QCOMPARE(grid->LineCount(),
                 (doc->Data().TimeToRow(c.End) - doc->Data().TimeToRow(c.Start) + 1) / interval);
    }
    // An invalid interval is selected for the user to type over.
    TRangeSet dlg;
    TPickers p(dlg);
    p.Interval->setText("0");
    // The refused value stays selected after the message.
    dlg.OkClick();
    QCOMPARE(p.Interval->selectedText(), QString("0"));
}

void TestRangeSet::StartsFromTheActiveViewsSelectionAndInterval() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    grid->SetInterval(2);
    grid->Grid()->selectionModel()->select(
        QItemSelection(grid->Grid()->model()->index(5, 0), grid->Grid()->model()->index(8, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->ViewActivate();

    TRangeSet dlg;
    TPickers p(dlg);
    QCOMPARE(p.Start(), doc->Data().RowToTime(10));
    QCOMPARE(p.End(), doc->Data().RowToTime(16));
    QCOMPARE(p.Interval->text(), QString("2"));
    // The range text is the document's own recorded range and cannot be edited.
    QCOMPARE(p.RangeText->text(), QStr(doc->Data().RecordRange()));
    QVERIFY(p.RangeText->isReadOnly());
}

// With no active view the dialog falls back to the document's start and end times and interval 1,
// and that pre-set passes OK without a message.
void TestRangeSet::WithoutAnActiveViewStartsFromTheWholeDocument() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 2);
    TViewTestEnv::Grid(doc); // a view that was never activated
    DocHost().SetActiveDoc(doc);
    QVERIFY(doc->ActiveView() == nullptr);

    TRangeSet dlg;
    TPickers p(dlg);
    QCOMPARE(p.Start(), doc->Data().GetStartTime());
    QCOMPARE(p.End(), doc->Data().GetEndTime());
    QCOMPARE(p.Interval->text(), QString("1"));
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(env.Hooks.Messages.empty());
}

// The TPlainView gets the new interval 3 although a range inside the file was also set.
void TestRangeSet::AViewWithoutTimeRangesOnlyTakesTheInterval() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 2);
    auto* view = new TPlainView(doc);
    view->ViewActivate();
    TRangeSet dlg;
    TPickers p(dlg);
    dlg.SetRange(doc->Data().RowToTime(10), doc->Data().RowToTime(20));
    p.Interval->setText("3");
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(view->Interval(), 3);
    delete view;
}

// FirstButton moves only the start to the file's first time, leaving the end at row 20; LastButton
// then moves the end to the file's last time.
void TestRangeSet::EndButtonsJumpToTheFilesEnds() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 2);
    DocHost().SetActiveDoc(doc);
    TRangeSet dlg;
    TPickers p(dlg);
    dlg.SetRange(doc->Data().RowToTime(10), doc->Data().RowToTime(20));
    dlg.findChild<QPushButton*>("FirstButton")->click();
    QCOMPARE(p.Start(), doc->Data().GetStartTime());
    QCOMPARE(p.End(), doc->Data().RowToTime(20));
    dlg.findChild<QPushButton*>("LastButton")->click();
    QCOMPARE(p.End(), doc->Data().GetEndTime());
}

QTEST_MAIN(TestRangeSet)
#include "test_rangeset.moc"
