// The stored language holds at start whatever the environment's locale says. The toolkit's
// application object sets the process locale from the environment; under LANG=C or no LANG that
// turns the messages locale to "C", where the catalogues go unread, so a start that selected the
// stored language before it would speak English. Each case starts in a process of its own (a
// process has one application object), in both orders: the station's (application object first)
// and the tests' (start-up first).
#include "uAppUtils.h"
#include "uKroApplication.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a started process found, as bits of its exit code.
enum : int { cOurTextsEnglish = 1, cQtTextsEnglish = 2, cChildFailed = 4 };

int StartAndLook(const char* aLang, bool aApplicationFirst) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        ::unsetenv(name);
    if (aLang)
        ::setenv("LANG", aLang, 1);
    else
        ::unsetenv("LANG");
    int argc = 1;
    char name[] = "test_startlanguage";
    char* argv[] = {name, nullptr};
    std::unique_ptr<TKroApplication> app;
    if (aApplicationFirst) {
        app = std::make_unique<TKroApplication>(argc, argv);
        AppStartUp();
    } else {
        AppStartUp();
        app = std::make_unique<TKroApplication>(argc, argv);
    }
    int result = 0;
    if (TranslateText("Online running, Stop and Quit?") != "正在在线运行，停止并退出？")
        result |= cOurTextsEnglish;
    if (QCoreApplication::translate("QFileDialog", "Open") != QString::fromUtf8("打开"))
        result |= cQtTextsEnglish;
    app.reset();
    AppShutDown();
    return result;
}

} // namespace

class TestStartLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TheStoredLanguageHoldsWhateverLang();
};

void TestStartLanguage::TheStoredLanguageHoldsWhateverLang() {
    const QString base = qEnvironmentVariable("KRO_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    QTemporaryDir home(base + "/kro-lang-XXXXXX");
    std::ofstream(home.filePath("kro.ini").toStdString()) << "[ExeSet]\nLang=zh_CN\n";
    ::setenv("KRO_HOME", home.path().toLocal8Bit().constData(), 1);

    const char* const langs[] = {nullptr, "C", "en_US.UTF-8", "zh_CN.UTF-8"};
    for (const char* lang : langs)
        for (const bool applicationFirst : {true, false}) {
            const QByteArray which = QByteArray("LANG=") + (lang ? lang : "(unset)") +
                                     (applicationFirst ? ", application first" : ", start-up first");
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                int code = cChildFailed;
                try {
                    code = StartAndLook(lang, applicationFirst);
                } catch (...) {
                }
                ::_exit(code);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY2(WIFEXITED(status), which.constData());
            QVERIFY2(WEXITSTATUS(status) == 0,
                     (which + ": found " + QByteArray::number(WEXITSTATUS(status))).constData());
        }
}

QTEST_APPLESS_MAIN(TestStartLanguage)
#include "test_startlanguage.moc"
