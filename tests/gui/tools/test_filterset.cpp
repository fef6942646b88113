// The filter dialog: a whole row step greater than zero, or it stays open; Cancel changes nothing.
#include "../views/ViewTestKit.h"
#include "frmFilterSet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Each slot builds its own TViewTestEnv, so message boxes are recorded in env.Hooks with caption
// and text instead of being shown, and each case gets its own application folder.
class TestFilterSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TakesOnlyWholeStepsGreaterThanZero();
    void CancelAfterAMessageKeepsTheInterval();
    void TheGridsFilterCommandListsEveryNthRow();
};

void TestFilterSet::TakesOnlyWholeStepsGreaterThanZero() {
    TViewTestEnv env;
    SetAppTitle("KRO");
    struct TCase {
        const char* Text;
        int Result; // 0: refused
    } cases[] = {{"4", 4}, {" 12 ", 12}, {"1", 1}, {"0", 0}, {"-1", 0}, {"1.5", 0}, {"x", 0}, {"", 0}};
    for (const TCase& c : cases) {
        // Cleared on every pass so Texts() holds only the messages of this case.
        env.Hooks.Messages.clear();
        // A new dialog for each case, pre-set to 3, so a refusal can be checked as leaving
        // Interval() at 3 rather than at an earlier case's value.
        TFilterSet dlg(3);
        auto* edit = dlg.findChild<QLineEdit*>("Interval");
        QCOMPARE(edit->text(), QString("3"));
        dlg.show();
        edit->setText(c.Text);
        dlg.OkClick();
        if (c.Result > 0) {
            QVERIFY2(env.Hooks.Messages.empty(), c.Text);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.Interval(), c.Result);
        } else {
            // A refusal gives exactly one message, keeps the dialog open and selects the bad text
            // so the user can type over it.
            QCOMPARE(env.Hooks.Texts(), QStringList{"Please enter an integer greater than zero"});
            QCOMPARE(env.Hooks.Messages[0].Caption, QString("KRO")); // the application's title
            QVERIFY2(dlg.isVisible(), c.Text);
            QCOMPARE(edit->selectedText(), QString(c.Text));
            QCOMPARE(dlg.Interval(), 3);
        }
    }
    SetAppTitle("");
}

void TestFilterSet::CancelAfterAMessageKeepsTheInterval() {
    TViewTestEnv env;
    // The handler runs inside FilterExecute's modal loop: OK with 0 raises the one message and
    // leaves the dialog visible, then Cancel closes it.
    TModalScript script({[](QWidget* aDialog) {
        aDialog->findChild<QLineEdit*>("Interval")->setText("0");
        aDialog->findChild<QPushButton*>("OkButton")->click();
        QVERIFY(aDialog->isVisible());
        aDialog->findChild<QPushButton*>("CancelButton")->click();
    }});
    int interval = 5;
    QVERIFY(!FilterExecute(interval));
    QCOMPARE(interval, 5);
    QCOMPARE(script.Seen, QStringList{"FilterSet"});
    QCOMPARE(env.Hooks.Messages.size(), size_t(1));
}

void TestFilterSet::TheGridsFilterCommandListsEveryNthRow() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(10, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    // On 10 rows: step 3 lists rows 0, 3, 6 and 9, which is 4 lines; step 1 lists all 10; step 20
    // lists only row 0.
    for (const auto& [text, lines] : {std::pair{"3", 4}, std::pair{"1", 10}, std::pair{"20", 1}}) {
        // The init-capture copies the structured binding, because a lambda cannot capture one
        // directly before C++20.
        TModalScript script({[text = text](QWidget* aDialog) {
            aDialog->findChild<QLineEdit*>("Interval")->setText(text);
            aDialog->findChild<QPushButton*>("OkButton")->click();
        }});
        grid->FilterData();
        QCOMPARE(grid->LineCount(), lines);
        QCOMPARE(grid->Interval(), QString(text).toInt());
    }
    // Refreshed with the same interval: whole steps of the file only.
    grid->ApplyFilter(3);
    grid->UpdateView();
    QCOMPARE(grid->LineCount(), 3);
}

QTEST_MAIN(TestFilterSet)
#include "test_filterset.moc"
