// The statistics dialog: its range and step from the active view (or the whole document), its
// checks and messages in order, the list it shows and what Copy puts on the clipboard.
#include "DataToolsTestKit.h"
#include "frmStatData.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QProgressBar>
#include <QTreeWidget>
#include <QtTest>

namespace {

// 30 rows at 10 s. Channel 1 (0 … 100.0) holds 0.0 in rows 0-9, 50.0 in rows 10-19 and 100.0 in
// rows 20-29; channel 2 holds nothing but breaks.
TRecDocMgr* NewStatDoc(TDataToolEnv& aEnv) {
    TTestFileLayout layout;
    // aChan counts from 0, so 1 is channel 2 and 0xFFFF is its break word. 32767 and 65534 are the
    // raw words that read as 50.0 and 100.0 on channel 1.
    return aEnv.NewLayoutDoc(layout, [](int aRow, int aChan) -> uint16_t {
        if (aChan == 1)
            return 0xFFFF;
        return aRow < 10 ? 0 : aRow < 20 ? 32767 : 65534;
    });
}

// Finds the dialog's controls by object name on each call. It holds a reference, so it must not
// outlive the dialog.
struct TStatForm {
    TStatData& Dlg;
    QLineEdit* Step() const { return Dlg.findChild<QLineEdit*>("StepEdit"); }
    QCheckBox* Box(const char* aName) const { return Dlg.findChild<QCheckBox*>(aName); }
    QLineEdit* Edit(const char* aName) const { return Dlg.findChild<QLineEdit*>(aName); }
    QPushButton* Copy() const { return Dlg.findChild<QPushButton*>("CopyButton"); }
    QTreeWidget* List() const { return Dlg.findChild<QTreeWidget*>("ListView1"); }
    // The three value boxes plus the two limit checks, all set alike.
    void TickAll(bool aValue) {
        for (const char* name : {"cMin", "cMax", "cAvg", "cLoLimit", "cHiLimit"})
            Box(name)->setChecked(aValue);
    }
    // Reads as many header cells as the list has columns, so it shows which value columns the last
    // computation included.
    QStringList Header() const {
        QStringList texts;
        for (int i = 0; i < List()->columnCount(); ++i)
            texts << List()->headerItem()->text(i);
        return texts;
    }
    // topLevelItem gives null for a row past the end, so the row must exist.
    QStringList Line(int aRow) const {
        QStringList texts;
        for (int i = 0; i < List()->columnCount(); ++i)
            texts << List()->topLevelItem(aRow)->text(i);
        return texts;
    }
};

} // namespace

class TestStatData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ChecksInOrderComputeNothingUntilAllPass();
    void ListShowsTheTickedColumnsAndCopyTakesThemAll();
    void StartsFromTheActiveViewOrTheWholeDocument();
};

// A failure shows one message and focuses the field of the first failing check, in this order:
// step, start before end, start in file, end in file, lower limit, upper limit. Only when all pass
// is a list made.
void TestStatData::ChecksInOrderComputeNothingUntilAllPass() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewStatDoc(env);
    DocHost().SetActiveDoc(doc);
    const TDateTime first = doc->Data().GetStartTime(), last = doc->Data().GetEndTime();
    // A time inside the file, so a range from it to itself fails only on start not before end.
    const TDateTime mid = doc->Data().RowToTime(15);
    // One second outside the file on either side is refused, while the file's own first and last
    // times pass. Limit texts are trimmed (" 5 " and " 90" pass) and are read only when ticked.
    struct TCase {
        const char* Name;
        const char* Step;
        TDateTime Start, End;
        bool Lo;
        const char* LoText;
        bool Hi;
        const char* HiText;
        const char* Message; // "" when computed
        const char* Focused; // object name of the focused control after a failure
    } cases[] = {
        {"everything wrong: the step first", "0", mid, mid, true, "", true, "", cMsgIntervalInvalid,
         "StepEdit"},
        {"step not a number", "x", first, last, false, "", false, "", cMsgIntervalInvalid, "StepEdit"},
        {"start equals end", "1", mid, mid, true, "x", false, "", "Be sure start time less than end time!",
         "StartDate"},
        {"start before the file", "1", first.AddSeconds(-1), last.AddSeconds(1), true, "x", false, "",
         "Out of start time!", "StartDate"},
        {"end one second late", "1", first, last.AddSeconds(1), true, "", false, "", "Out of end time!",
         "EndDate"},
        {"lower limit ticked, empty", "1", first, last, true, "", true, "", "Lower limit value input error!",
         "cLoVal"},
        {"upper limit not a number", "1", first, last, true, " 5 ", true, "9x",
         "Upper limit value input error!", "cHiVal"},
        {"limits not ticked are not read", "2", first, last, false, "x", false, "y", "", ""},
        {"the file's own ends and both limits", "1", first, last, true, "10", true, " 90", "", ""},
    };
    for (const TCase& c : cases) {
        env.Tools.Messages.clear();
        // A fresh dialog each case, so nothing from an earlier computation carries over.
        TStatData dlg;
        TStatForm f{dlg};
        dlg.show(); // focus is only given to visible controls
        dlg.findChild<QLineEdit*>("StepEdit")->setText(c.Step);
        dlg.SetRange(c.Start, c.End);
        f.Box("cLoLimit")->setChecked(c.Lo);
        f.Edit("cLoVal")->setText(c.LoText);
        f.Box("cHiLimit")->setChecked(c.Hi);
        f.Edit("cHiVal")->setText(c.HiText);
        // Called directly, so the checks run as if the button had been pressed.
        dlg.StatisticClick();

        const bool computed = *c.Message == '\0';
        QVERIFY2(env.Tools.Texts() == (computed ? QStringList() : QStringList{c.Message}), c.Name);
        QVERIFY2(f.Copy()->isEnabled() == computed, c.Name);
        // A computed list has one line per channel, two here; a refusal leaves it empty.
        QCOMPARE(f.List()->topLevelItemCount(), computed ? 2 : 0);
        if (!computed) {
            QCOMPARE(env.Tools.Messages[0].Caption, QString("Statistic Data"));
            // The hidden step box cannot take the focus; its text is selected for the view's next value.
            if (QString(c.Focused) == "StepEdit")
                QCOMPARE(f.Step()->selectedText(), QString(c.Step));
            else
                QVERIFY2(dlg.focusWidget() && dlg.focusWidget()->objectName() == c.Focused, c.Name);
        }
    }
}

// With step 1 each row counts 10 s: rows 0-9 give 100 s below 10 and rows 20-29 give 100 s above
// 90. With step 3 the samples are rows 0, 3 … 27, so the average is (4×0 + 3×50 + 3×100) / 10 =
// 45.0.
void TestStatData::ListShowsTheTickedColumnsAndCopyTakesThemAll() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewStatDoc(env);
    DocHost().SetActiveDoc(doc);
    struct TCase {
        const char* Step;
        bool All;
        QStringList Header;
        QStringList Chan1, Chan2;
        int Progress; // at the last row visited
    } cases[] = {
        {"1",
         true,
         {"Index", "Channel", "Min Value", "Max Value", "Avg Value", "Lo Limit(s)", "Hi Limit(s)"},
         {"1", "CH1", "0.0", "100.0", "50.0", "100", "100"},
         {"2", "CH2", "-.--", "-.--", "-.--", "0", "0"},
         100},
        // Every third row: 4 samples below 10 (rows 0, 3, 6, 9), 3 above 90, each standing for 30 s.
        {"3",
         true,
         {"Index", "Channel", "Min Value", "Max Value", "Avg Value", "Lo Limit(s)", "Hi Limit(s)"},
         {"1", "CH1", "0.0", "100.0", "45.0", "120", "90"},
         {"2", "CH2", "-.--", "-.--", "-.--", "0", "0"},
         93}, // row 27 of 0 … 29
        {"1", false, {"Index", "Channel", "Max Value"}, {"1", "CH1", "100.0"}, {"2", "CH2", "-.--"}, 100},
    };
    for (const TCase& c : cases) {
        TStatData dlg;
        TStatForm f{dlg};
        f.Step()->setText(c.Step);
        f.TickAll(c.All);
        // Max is ticked in every case, so even the narrow case keeps one value column.
        f.Box("cMax")->setChecked(true);
        f.Edit("cLoVal")->setText("10");
        f.Edit("cHiVal")->setText("90");
        dlg.StatisticClick();
        QVERIFY(env.Tools.Messages.empty());
        QCOMPARE(f.Header(), c.Header);
        QCOMPARE(f.Line(0), c.Chan1);
        // A channel of breaks only shows "-.--" for each value and 0 s at both limits.
        QCOMPARE(f.Line(1), c.Chan2);
        // With step 3 the last row visited is 27, and 27 × 100 / 29 gives 93 in whole numbers.
        QCOMPARE(dlg.findChild<QProgressBar*>("ProgressBar60")->value(), c.Progress);

        // The box changes after the computation do not change what Copy takes.
        f.TickAll(!c.All);
        f.Copy()->click();
        // Cells are tab-joined, and every line, the last included, ends in CRLF.
        const QString expected =
            c.Header.join('\t') + "\r\n" + c.Chan1.join('\t') + "\r\n" + c.Chan2.join('\t') + "\r\n";
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }
}

// Without an activated view the range is the whole document with step 1. Once a grid view with a
// selection is active, its selected rows and its interval set the range and the step.
void TestStatData::StartsFromTheActiveViewOrTheWholeDocument() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewStatDoc(env);
    // The grid exists but was never activated, so the dialog does not take its range.
    TViewTestEnv::Grid(doc); // a view that was never activated
    DocHost().SetActiveDoc(doc);
    {
        TStatData dlg;
        QCOMPARE(PickersOf(dlg, "StartDate", "StartTime"), doc->Data().GetStartTime());
        QCOMPARE(PickersOf(dlg, "EndDate", "EndTime"), doc->Data().GetEndTime());
        QCOMPARE(dlg.findChild<QLineEdit*>("StepEdit")->text(), QString("1"));
        QCOMPARE(dlg.findChild<QLineEdit*>("RangeText")->text(), QStr(doc->Data().RecordRange()));
        dlg.StatisticClick();
        // Lo and Hi are row indexes, so 0 and 29 are the first and last of the 30 rows.
        QCOMPARE(dlg.Lo(), 0);
        QCOMPARE(dlg.Hi(), 29);
    }
    TGridView* grid = TViewTestEnv::Grid(doc);
    // The grid shows every second row, so grid row n is document row 2n.
    grid->SetInterval(2);
    // Grid rows 2 to 4 are document rows 4 to 8, the times the pickers show below.
    grid->Grid()->selectionModel()->select(
        QItemSelection(grid->Grid()->model()->index(2, 0), grid->Grid()->model()->index(4, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Activation is what makes the dialog take this view's selection and interval.
    grid->ViewActivate();
    TStatData dlg;
    QCOMPARE(PickersOf(dlg, "StartDate", "StartTime"), doc->Data().RowToTime(4));
    QCOMPARE(PickersOf(dlg, "EndDate", "EndTime"), doc->Data().RowToTime(8));
    QCOMPARE(dlg.findChild<QLineEdit*>("StepEdit")->text(), QString("2"));
    // The jump buttons go to the file's ends.
    dlg.findChild<QPushButton*>("FirstButton")->click();
    dlg.findChild<QPushButton*>("LastButton")->click();
    QCOMPARE(PickersOf(dlg, "StartDate", "StartTime"), doc->Data().GetStartTime());
    QCOMPARE(PickersOf(dlg, "EndDate", "EndTime"), doc->Data().GetEndTime());
}

QTEST_MAIN(TestStatData)
#include "test_statdata.moc"
