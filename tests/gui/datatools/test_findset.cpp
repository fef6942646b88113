// Find, Find Next, replace and go-to on a small file: the fields read into the search, the rows
// the active view is moved to, the messages in their order, the replace written into the file at
// once, and the dialogs on a document without an active view.
#include "DataToolsTestKit.h"
#include "frmFindSet.h"
#include "frmGotoSet.h"
#include "frmReplaceSet.h"
#include "uDataTools.h"

#include <QComboBox>
#include <QRadioButton>
#include <QtTest>

#include <cstring>

namespace {

// A view that only keeps its row.
class TRowView : public TChildView {
public:
    using TChildView::TChildView;
    // The dialogs read their starting row from GetRow, so setting FRow directly places the search
    // without recording a move.
    int GetRow() override { return FRow; }
    // Each move is also appended to Moves.
    void SetRow(int aValue) override {
        FRow = aValue;
        Moves << aValue;
    }
    // The replace test expects one refresh for every replace that is carried out, even one that
    // changes no row.
    void UpdateView() override { ++Updates; }
    int FRow = 0;
    QList<int> Moves;
    int Updates = 0;
};

// 10 rows at 10 s, version 0, both channels on a scale of 0 … 6553.5 so that a raw code c reads
// c / 10: channel 1 holds 0, 1, … 9 and channel 2 holds 9, 8, … 0.
TRecDocMgr* NewFindDoc(TDataToolEnv& aEnv) {
    TTestFileLayout layout;
    layout.Rows = 10;
    layout.Version = 0;
    layout.Low = {0, 0};
    // With a low of 0 and a range of 65535, a raw code c reads back as c / 10; for example, code
    // 30 reads 3.
    layout.Range = {65535, 65535};
    return aEnv.NewLayoutDoc(layout, [](int aRow, int aChan) -> uint16_t {
        // Channel 1 of row r holds code 10r and channel 2 holds code 10(9 - r). The value 3 is
        // therefore found at row 3 on channel 1 and at row 6 on channel 2.
        return uint16_t(10 * (aChan == 0 ? aRow : 9 - aRow));
    });
}

// Each row holds two channels of two bytes, so the sample starts at RowOffset(2, aRow) + 2 *
// aChan. It is read from disk to check what replace wrote into the file.
uint16_t RawOnDisk(const std::string& aFileName, int aRow, int aChan) {
    const std::string bytes = FileBytes(aFileName);
    uint16_t code = 0;
    std::memcpy(&code, bytes.data() + RowOffset(2, aRow) + 2 * aChan, 2);
    return code;
}

// The small file as the active document, with a view of its own active.
struct TFindFixture {
    TDataToolEnv Env;
    TRecDocMgr* Doc = NewFindDoc(Env);
    std::unique_ptr<TRowView> View = std::make_unique<TRowView>(Doc);
    // Activating the view makes it the active view of the document, which is the view that Find,
    // Goto and Replace move and refresh.
    TFindFixture() { View->ViewActivate(); }
};

// Marks a press that added a message instead of moving the view.
constexpr int cNotFound = -1;

} // namespace

class TestFindSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void FindMovesTheViewRowByRow();
    void FindNextContinuesUntilTheDialogIsShownAgain();
    void ReplaceChecksThenWritesIntoTheFile();
    void GotoChecksAndMovesTheView();
    void WithoutAnActiveViewTheDialogsStartAtRowZero();
};

void TestFindSet::FindMovesTheViewRowByRow() {
    TFindFixture fix;
    TDataToolEnv& env = fix.Env;
    TRecDocMgr* doc = fix.Doc;
    TRowView* view = fix.View.get();
    // Worked traces: value 3 with tolerance 0.05 on all channels, going down from the start, hits
    // row 3 and then row 6, and the third press reports nothing found. Going up from the end gives
    // 6, then 3. With the view at 6, the current row itself is found again. A value of 2.5 with
    // tolerance 0.5 reaches both 2 and 3 on channel 1, so both ends of the tolerance count.
    struct TCase {
        const char* Name;
        const char* Value;
        const char* Tol;
        int Channel; // item of the list: 0 all channels, then the channels
        const char* Start;
        const char* Direction;
        int ViewRow;
        QList<int> Found; // per press of Find: the view's row, or cNotFound
        const char* Message;
    } cases[] = {
        {"any channel, downwards",
         "3",
         "0.05",
         0,
         "StartTime",
         "Down",
         0,
         {3, 6, cNotFound},
         "Not found data!"},
        {"one channel", "3", "0.05", 2, "StartTime", "Down", 0, {6, cNotFound}, "Not found data!"},
        {"from the end, upwards", "3", "0.05", 0, "EndTime", "", 0, {6, 3, cNotFound}, "Not found data!"},
        {"the current row is found again",
         "3",
         "0.05",
         0,
         "CurrentPosition",
         "Down",
         6,
         {6, cNotFound},
         "Not found data!"},
        {"current row upwards",
         "3",
         "0.05",
         0,
         "CurrentPosition",
         "Up",
         5,
         {3, cNotFound},
         "Not found data!"},
        {"tolerance 0 is accepted", "3", "0", 1, "StartTime", "Down", 0, {3}, ""},
        {"a tolerance reaches",
         "2.5",
         "0.5",
         1,
         "StartTime",
         "Down",
         0,
         {2, 3, cNotFound},
         "Not found data!"},
        {"value not a number", "x", "-1", 0, "StartTime", "Down", 0, {cNotFound}, "Please enter an float"},
        {"tolerance negative",
         "3",
         "-0.1",
         0,
         "StartTime",
         "Down",
         0,
         {cNotFound},
         "Please enter an float greater than zero"},
        {"tolerance not a number",
         "3",
         "abc",
         0,
         "StartTime",
         "Down",
         0,
         {cNotFound},
         "Please enter an float greater than zero"},
    };
    for (const TCase& c : cases) {
        TFindSet dlg(nullptr, doc);
        dlg.show();
        dlg.findChild<QLineEdit*>("FindValue")->setText(c.Value);
        dlg.findChild<QLineEdit*>("Tolerance")->setText(c.Tol);
        dlg.findChild<QComboBox*>("Channel")->setCurrentIndex(c.Channel);
        // The start is clicked before the direction. An empty direction keeps the one the start
        // chose, which is Up after "EndTime".
        dlg.findChild<QRadioButton*>(c.Start)->click();
        if (*c.Direction)
            dlg.findChild<QRadioButton*>(c.Direction)->click();
        view->FRow = c.ViewRow;
        view->Moves.clear();
        env.Tools.Messages.clear();
        QList<int> found;
        for (int i = 0; i < c.Found.size(); ++i) {
            const size_t before = env.Tools.Messages.size();
            dlg.findChild<QPushButton*>("FindButton")->click();
            // A press counts as not found only when it added a message; otherwise the view's row
            // after the press is recorded.
            found << (env.Tools.Messages.size() > before ? cNotFound : view->FRow);
        }
        QVERIFY2(found == c.Found, c.Name);
        QVERIFY2(env.Tools.Texts() == (*c.Message ? QStringList{c.Message} : QStringList()), c.Name);
        if (*c.Message)
            QCOMPARE(env.Tools.Messages[0].Caption, QString("Find"));
        // On a bad field, focus goes to that field. The value is checked first: the "x" case also
        // has a bad tolerance, yet focus lands on FindValue.
        if (QString(c.Message).startsWith("Please"))
            QVERIFY2(dlg.focusWidget() != nullptr &&
                         dlg.focusWidget()->objectName() == (c.Value[0] == 'x' ? "FindValue" : "Tolerance"),
                     c.Name);
    }
    // "End Time" chooses "Up"; any change of a field starts the search over.
    TFindSet dlg(nullptr, doc);
    dlg.findChild<QRadioButton*>("EndTime")->click();
    QVERIFY(dlg.findChild<QRadioButton*>("Up")->isChecked());
    dlg.findChild<QRadioButton*>("StartTime")->click();
    dlg.findChild<QRadioButton*>("Down")->click();
    dlg.findChild<QLineEdit*>("FindValue")->setText("3");
    dlg.FindClick();
    QCOMPARE(view->FRow, 3);
    QVERIFY(dlg.CanNext());
    // Each change clears CanNext, so the next FindClick starts again from the start and finds row
    // 3 instead of moving on to 6. The changes that keep the same meaning count too: tolerance
    // 0.06, value "3.0", and clicking Down again.
    for (auto change :
         std::vector<std::function<void()>>{[&] { dlg.findChild<QLineEdit*>("Tolerance")->setText("0.06"); },
                                            [&] { dlg.findChild<QLineEdit*>("FindValue")->setText("3.0"); },
                                            [&] { dlg.findChild<QComboBox*>("Channel")->setCurrentIndex(1); },
                                            [&] { dlg.findChild<QRadioButton*>("Down")->click(); }}) {
        change();
        QVERIFY(!dlg.CanNext());
        dlg.FindClick();
        QCOMPARE(view->FRow, 3);
    }
}

void TestFindSet::FindNextContinuesUntilTheDialogIsShownAgain() {
    TFindFixture fix;
    TDataToolEnv& env = fix.Env;
    TRecDocMgr* doc = fix.Doc;
    TRowView* view = fix.View.get();
    // Asking whether Find Next is possible, before any dialog exists, answers false.
    QVERIFY(!CanFindNext(doc));
    QVERIFY(doc->FindSet() == nullptr); // asking does not create the dialog

    // The document's dialog: one per document, kept between openings.
    TModalScript script({[](QWidget* aDlg) {
        aDlg->findChild<QLineEdit*>("FindValue")->setText("3");
        aDlg->findChild<QPushButton*>("FindButton")->click();
        aDlg->findChild<QPushButton*>("CancelButton")->click();
    }});
    ShowFindSet(doc);
    QCOMPARE(view->FRow, 3);
    // GetFindSet returns the same dialog each time it is called.
    TFindSet* kept = GetFindSet(doc);
    QVERIFY(kept != nullptr && GetFindSet(doc) == kept);
    QVERIFY(CanFindNext(doc));
    // Find Next continues past row 3 to row 6, where channel 2 holds 3.
    FindNext(doc);
    QCOMPARE(view->FRow, 6);
    // A third search finds nothing; the message appears and Find Next is no longer possible.
    FindNext(doc);
    QCOMPARE(env.Tools.Texts(), QStringList{"Not found data!"});
    QVERIFY(!CanFindNext(doc));

    // Showing the dialog again starts a new search.
    TModalScript again({[](QWidget* aDlg) {
        aDlg->findChild<QPushButton*>("FindButton")->click();
        QVERIFY(static_cast<TFindSet*>(aDlg)->CanNext());
        aDlg->findChild<QPushButton*>("CancelButton")->click();
    }});
    // The new search starts from the beginning again, so it lands on row 3 and not past row 6.
    ShowFindSet(doc);
    QCOMPARE(view->FRow, 3);
    QVERIFY(CanFindNext(doc));
    // A freshly shown dialog has not started: nothing to continue.
    TModalScript third({[](QWidget* aDlg) { aDlg->findChild<QPushButton*>("CancelButton")->click(); }});
    // Opening the dialog and cancelling it without pressing Find turns Find Next off, even though
    // the previous search had a hit.
    ShowFindSet(doc);
    QVERIFY(!CanFindNext(doc));
}

// In the Channel list, index 0 is channel 1 and index 1 is channel 2; this list has no "all
// channels" item.
void TestFindSet::ReplaceChecksThenWritesIntoTheFile() {
    TFindFixture fix;
    TDataToolEnv& env = fix.Env;
    TRecDocMgr* doc = fix.Doc;
    TRowView* view = fix.View.get();
    const std::string name = doc->Data().FileName();
    const TDateTime first = doc->Data().GetStartTime(), last = doc->Data().GetEndTime();
    struct TCase {
        const char* Name;
        TDateTime Start, End;
        int Channel;
        bool Low;
        const char* Value;
        const char* Message;
        QList<int> Changed; // rows whose sample became the value
    } cases[] = {
        {"start equals end, value bad",
         first,
         first,
         0,
         false,
         "x",
         "Be sure start time less than end time!",
         {}},
        {"start before the file",
         first.AddSeconds(-1),
         last.AddSeconds(1),
         0,
         false,
         "5",
         "Out of start time!",
         {}},
        {"end after the file", first, last.AddSeconds(1), 0, false, "5", "Out of end time!", {}},
        {"value not a number", first, last, 0, false, "5,x", "Please enter an float", {}},
        {"high replace", first, last, 0, false, "5", "共查找替换4行数据。", {6, 7, 8, 9}},
        {"again: every value is at most 5 now", first, last, 0, false, "5", "共查找替换0行数据。", {}},
        {"low replace in a part",
         doc->Data().RowToTime(2),
         doc->Data().RowToTime(8),
         1,
         true,
         "3",
         "共查找替换2行数据。",
         {7, 8}},
    };
    // The high replace of 5 on channel 1 changes rows 6 to 9 (values 6 to 9), and the message
    // carries the count 4. Repeating it changes nothing, yet it still accepts and refreshes. The
    // low replace of 3 on channel 2 over rows 2 to 8 changes rows 7 and 8 (values 2 and 1).
    for (const TCase& c : cases) {
        env.Tools.Messages.clear();
        view->Updates = 0;
        // The bytes before the dialog are kept, so a refused replace can be checked to leave the
        // file untouched.
        const std::string before = FileBytes(name);
        TReplaceSet dlg;
        dlg.show();
        // Built without arguments, the dialog starts from the active document: an empty value, two
        // channels, and the file's whole time range.
        QCOMPARE(dlg.findChild<QLineEdit*>("Value")->text(), QString());
        QCOMPARE(dlg.findChild<QComboBox*>("Channel")->count(), 2);
        TDateTime start, end;
        dlg.GetRange(start, end);
        QVERIFY(start == first && end == last);
        dlg.SetRange(c.Start, c.End);
        dlg.findChild<QComboBox*>("Channel")->setCurrentIndex(c.Channel);
        dlg.findChild<QRadioButton*>(c.Low ? "LowReplace" : "HighReplace")->click();
        dlg.findChild<QLineEdit*>("Value")->setText(c.Value);
        dlg.findChild<QPushButton*>("ReplaceButton")->click();

        QVERIFY2(env.Tools.Texts() == QStringList{c.Message}, c.Name);
        QCOMPARE(env.Tools.Messages[0].Caption, QString("Find & Replace"));
        const bool replaced = QString(c.Message).startsWith(QString::fromUtf8("共"));
        QVERIFY2(dlg.result() == (replaced ? QDialog::Accepted : QDialog::Rejected), c.Name);
        QCOMPARE(view->Updates, replaced ? 1 : 0);
        if (!replaced) {
            QVERIFY2(FileBytes(name) == before, c.Name);
            continue;
        }
        // The code is ten times the value: "5" becomes 50, which GetCell reads back as 5.
        const uint16_t code = uint16_t(10 * QString(c.Value).toInt());
        for (int row : c.Changed) {
            QCOMPARE(RawOnDisk(name, row, c.Channel), code);
            QCOMPARE(doc->Data().GetCell(row, c.Channel), double(code) / 10);
        }
    }
    // Row 5 of channel 1 holds 5, which is equal to the value and not above it, so the high
    // replace leaves it.
    QCOMPARE(RawOnDisk(name, 5, 0), uint16_t(50)); // equal to the value: left alone
    QCOMPARE(RawOnDisk(name, 9, 1), uint16_t(0));  // outside the part
}

void TestFindSet::GotoChecksAndMovesTheView() {
    TFindFixture fix;
    TDataToolEnv& env = fix.Env;
    TRecDocMgr* doc = fix.Doc;
    TRowView* view = fix.View.get();
    view->FRow = 4;
    const TDateTime first = doc->Data().GetStartTime(), last = doc->Data().GetEndTime();
    struct TCase {
        TDateTime Instant;
        const char* Message;
        int Row;
    } cases[] = {
        {first.AddSeconds(-1), "Out of start time!", 4},
        {last.AddSeconds(1), "Out of end time!", 4},
        {first, "", 0},
        {last, "", 9},
        {doc->Data().RowToTime(5).AddSeconds(3), "", 5},
    };
    for (const TCase& c : cases) {
        env.Tools.Messages.clear();
        view->FRow = 4;
        TGotoSet dlg;
        // The dialog starts at the time of the view's row, row 4.
        QCOMPARE(dlg.Instant(), doc->Data().RowToTime(4));
        dlg.SetInstant(c.Instant);
        dlg.findChild<QPushButton*>("GotoButton")->click();
        QCOMPARE(env.Tools.Texts(), *c.Message ? QStringList{c.Message} : QStringList());
        // A time out of range leaves the view at row 4. A time 3 s after row 5 still lands on row
        // 5.
        QCOMPARE(view->FRow, c.Row);
        QCOMPARE(dlg.result(), int(*c.Message ? QDialog::Rejected : QDialog::Accepted));
    }
}

void TestFindSet::WithoutAnActiveViewTheDialogsStartAtRowZero() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewFindDoc(env);
    DocHost().SetActiveDoc(doc);
    // This document never got a view, so the dialogs have no row to start from and use row 0.
    QVERIFY(doc->ActiveView() == nullptr);
    TGotoSet go;
    // With no view, Goto starts at the file's start time and accepts when clicked.
    QCOMPARE(go.Instant(), doc->Data().GetStartTime());
    go.findChild<QPushButton*>("GotoButton")->click();
    QCOMPARE(go.result(), int(QDialog::Accepted));

    TFindSet find;
    find.findChild<QLineEdit*>("FindValue")->setText("9");
    find.findChild<QRadioButton*>("CurrentPosition")->click();
    find.FindClick(); // from row 0: channel 2 holds 9 there
    QVERIFY(env.Tools.Messages.empty());
    // Search().Row reads 1, one past the hit at row 0 that the comment above describes.
    QCOMPARE(find.Search().Row, 1);

    TReplaceSet replace;
    replace.show();
    replace.findChild<QLineEdit*>("Value")->setText("8");
    // With the defaults (the whole range, channel 1, high replace), only row 9, which holds 9,
    // lies above 8, so the message counts 1 row.
    replace.findChild<QPushButton*>("ReplaceButton")->click();
    QCOMPARE(env.Tools.Texts(), QStringList{"共查找替换1行数据。"});
    QCOMPARE(replace.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestFindSet)
#include "test_findset.moc"
