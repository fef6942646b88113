// The exception hook of the application object: what escapes an event handler is logged with
// id 39321 and kind lkError, and the event loop goes on without a box.
#include "AppTestKit.h"
#include "uGuiText.h"

#include <QTimer>

#include <stdexcept>

namespace {

constexpr auto cThrowStd = QEvent::Type(QEvent::User + 1);
constexpr auto cThrowOther = QEvent::Type(QEvent::User + 2);
constexpr auto cCount = QEvent::Type(QEvent::User + 3);

class TThrower : public QObject {
    Q_OBJECT
public:
    int Handled = 0;

protected:
    bool event(QEvent* aEvent) override {
        if (aEvent->type() == cThrowStd)
            throw std::runtime_error("row 7 is outside the store");
        if (aEvent->type() == cThrowOther)
            throw 42;
        if (aEvent->type() == cCount) {
            ++Handled;
            return true;
        }
        return QObject::event(aEvent);
    }
};

struct TLogged {
    int Id;
    std::string Ident;
    TLogKind Kind;
    std::string Msg;
};

// The text of the log of this run.
QString LogText() {
    return ReadUtf16File(QStr(AppLogFile().FileName()));
}

} // namespace

class TestExceptionHook : public QObject {
    Q_OBJECT
public:
    explicit TestExceptionHook(const TAppTestHome&) {}

private Q_SLOTS:
    void EscapingExceptionsAreLoggedAndSwallowed();
    void TheEventLoopGoesOn();
};

void TestExceptionHook::EscapingExceptionsAreLoggedAndSwallowed() {
    std::vector<TLogged> logged;
    SetLogReceiver([&logged](int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg) {
        logged.push_back({aId, aIdent, aKind, aMsg});
    });
    TThrower thrower;
    for (QEvent::Type type : {cThrowStd, cCount, cThrowOther, cCount})
        QCoreApplication::postEvent(&thrower, new QEvent(type));
    QCoreApplication::sendPostedEvents(&thrower);
    SetLogReceiver({});

    QCOMPARE(thrower.Handled, 2);
    QCOMPARE(int(logged.size()), 2);
    const std::string prefix = TranslateText("捕获到异常：");
    const std::string expected[] = {prefix + "row 7 is outside the store", prefix + "unknown exception"};
    for (size_t i = 0; i < logged.size(); ++i) {
        QCOMPARE(logged[i].Id, 39321);
        QCOMPARE(logged[i].Ident, std::string("TThrower"));
        QCOMPARE(logged[i].Kind, lkError);
        QCOMPARE(logged[i].Msg, expected[i]);
    }
    // The same line in the log file, id 39321 written as 9999.
    QVERIFY(LogText().contains(" 9999 TThrower " + QStr(expected[0]) + "\r\n"));
}

void TestExceptionHook::TheEventLoopGoesOn() {
    // A timer slot that throws inside the running loop; a later timer still ends the loop.
    bool reached = false;
    QTimer::singleShot(0, qApp, [] { throw std::logic_error("Readed not equal to ToRead"); });
    QTimer::singleShot(20, qApp, [&reached] {
        reached = true;
        QCoreApplication::exit(5);
    });
    QCOMPARE(QCoreApplication::exec(), 5);
    QVERIFY(reached);
    QVERIFY(LogText().contains("Readed not equal to ToRead"));
}

KRO_APP_TEST_MAIN(TestExceptionHook)
#include "test_exceptionhook.moc"
