// The real window hooks behind the core's ShowMsg and InputText: the boxes carry the
// application's title and the station's own button texts, and the input box lays itself out
// around its prompt.
#include "AppTestKit.h"
#include "frmInputText.h"
#include "uGuiText.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Runs aAnswer on the next modal dialog once it is up.
void WhenModal(std::function<void(QWidget*)> aAnswer) {
    // The timer is owned by qApp and polls every 5 ms because the caller is blocked inside the
    // dialog's own event loop until it closes; the answer therefore runs within that loop.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, aAnswer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer stops and is deleted later, not at once, since this runs inside its own
            // timeout; this way the answer runs for one dialog only.
            timer->stop();
            timer->deleteLater();
            aAnswer(modal);
        }
    });
    timer->start(5);
}

} // namespace

class TestWindowHooks : public QObject {
    Q_OBJECT
public:
    explicit TestWindowHooks(const TAppTestHome&) {}

private Q_SLOTS:
    void init() {
        // init runs before each test, so every test starts with English texts, which Tr compares
        // against below, and with the hooks set back by SetGuiHooks(nullptr).
        SetLanguage("en");
        SetGuiHooks(nullptr);
    }
    void MessageBoxesCarryTheTitleAndAnswer();
    void InputBoxFitsItsPrompt();
    void InputTextReturnsWhatWasConfirmed();
};

void TestWindowHooks::MessageBoxesCarryTheTitleAndAnswer() {
    SetAppTitle("KRO");
    // Buttons lists the texts the box must show, Press the one clicked, and Result what ShowMsg
    // must return for that click.
    const struct {
        unsigned Flags;
        QStringList Buttons;
        const char* Press;
        int Result;
    } cases[] = {
        {mbOK, {"&OK"}, "&OK", idOK},
        {mbOKCancel, {"&OK", "&Cancel"}, "&Cancel", idCancel},
        {mbYesNo | mbIconQuestion, {"&Yes", "&No"}, "&No", idNo},
        {mbYesNoCancel, {"&Yes", "&No", "&Cancel"}, "&Yes", idYes},
    };
    for (const auto& c : cases) {
        QString title, text;
        QStringList buttons;
        // The answer is armed before ShowMsg, since ShowMsg does not return until the box is
        // closed.
        WhenModal([&](QWidget* aModal) {
            auto* box = qobject_cast<QMessageBox*>(aModal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == Tr(c.Press))
                    b->click();
        });
        QCOMPARE(ShowMsg(nullptr, "Pages is too more!", c.Flags), c.Result);
        QCOMPARE(title, QString("KRO"));
        QCOMPARE(text, QString("Pages is too more!"));
        // Both lists are sorted, so only the set of buttons is checked, not their order in the
        // box.
        buttons.sort();
        QStringList expected;
        for (const QString& b : c.Buttons)
            expected << Tr(StdStr(b));
        expected.sort();
        QCOMPARE(buttons, expected);
    }
}

void TestWindowHooks::InputBoxFitsItsPrompt() {
    const QString longPrompt = QString("Name of the recording of the second boiler house, line ").repeated(2);
    for (const QString& prompt : {QString("Name:"), longPrompt}) {
        TInputTextDlg dlg("Save", prompt, "RealData");
        // The width is the prompt's advance plus 10, but never below 300; at 300 the edit is 284
        // wide with 8 pixels each side, OK starts at 55 and Cancel at 170.
        const int width = std::max(300, dlg.Prompt()->fontMetrics().horizontalAdvance(prompt) + 10);
        QCOMPARE(dlg.width(), width);
        QCOMPARE(dlg.Prompt()->pos(), QPoint(8, 8));
        QCOMPARE(dlg.Edit()->geometry().left(), 8);
        QCOMPARE(dlg.Edit()->width(), width - 16);
        // bottom() is the last pixel row, so bottom() + 1 is the row below the prompt and the edit
        // starts 5 pixels under it.
        QCOMPARE(dlg.Edit()->y(), dlg.Prompt()->geometry().bottom() + 1 + 5);
        QCOMPARE(dlg.Edit()->maxLength(), 255);
        QCOMPARE(dlg.Edit()->selectedText(), QString("RealData"));
        const int top = dlg.Edit()->geometry().bottom() + 1 + 15;
        QCOMPARE(dlg.OkButton()->geometry(), QRect(width / 2 - 95, top, 75, 25));
        QCOMPARE(dlg.CancelButton()->geometry(), QRect(width / 2 + 20, top, 75, 25));
        // The height is the buttons' top plus their 25 pixels plus a 13 pixel margin below.
        QCOMPARE(dlg.height(), top + 25 + 13);
        QVERIFY(dlg.OkButton()->isDefault());
        QCOMPARE(dlg.windowTitle(), QString("Save"));
    }
}

void TestWindowHooks::InputTextReturnsWhatWasConfirmed() {
    std::string value = "RealData";
    WhenModal([](QWidget* aModal) {
        auto* dlg = qobject_cast<TInputTextDlg*>(aModal);
        QVERIFY(dlg);
        dlg->Edit()->setText("Boiler 2");
        dlg->OkButton()->click();
    });
    QVERIFY(InputText("Save", "Name:", value));
    QCOMPARE(value, std::string("Boiler 2"));

    // Escape cancels and leaves the value alone.
    WhenModal([](QWidget* aModal) {
        auto* dlg = qobject_cast<TInputTextDlg*>(aModal);
        QVERIFY(dlg);
        dlg->Edit()->setText("thrown away");
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    // Cancelled, InputText returns false and value still holds "Boiler 2" from the confirmed call
    // above, not "thrown away".
    QVERIFY(!InputText("Save", "Name:", value));
    QCOMPARE(value, std::string("Boiler 2"));
}

KRO_APP_TEST_MAIN(TestWindowHooks)
#include "test_windowhooks.moc"
