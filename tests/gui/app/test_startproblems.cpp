// Problems of the start that the user must hear of, in a message box: a settings file that cannot
// be read (the run goes on with the defaults and writes none), a read-only one (a change is
// refused, naming it), a single-instance lock that cannot be made (no running station is assumed).
#include "AppTestKit.h"
#include "uSingleInstance.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

namespace {

// Another application folder for one test; the test's own is back when it goes.
class TOtherHome {
public:
    explicit TOtherHome(const TAppTestHome& aHome) : FHome(aHome) {
        const QString base = qEnvironmentVariable("KRO_TEST_TMP", QDir::tempPath());
        QDir().mkpath(base);
        FDir = std::make_unique<QTemporaryDir>(base + "/kro-start-XXXXXX");
        ::setenv("KRO_HOME", FDir->path().toLocal8Bit().constData(), 1);
    }
    ~TOtherHome() {
        ::setenv("KRO_HOME", FHome.Dir().c_str(), 1);
        AppStartUp();
    }
    std::string Path(const char* aName) const { return FDir->filePath(aName).toStdString(); }

private:
    const TAppTestHome& FHome;
    std::unique_ptr<QTemporaryDir> FDir;
};

std::string ReadAll(const std::string& aFileName) {
    std::ifstream in(aFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class TestStartProblems : public QObject {
    Q_OBJECT
public:
    explicit TestStartProblems(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    void AnUnreadableSettingsFileIsShownAndKept();
    void AReadOnlySettingsFileRefusesAChangeNamingIt();
    void ALockThatCannotBeMadeIsNoRunningStation();

private:
    const TAppTestHome& FHome;
};

void TestStartProblems::AnUnreadableSettingsFileIsShownAndKept() {
    TScriptedHooks hooks;
    TOtherHome home(FHome);
    std::filesystem::create_directory(home.Path("kro.ini"));
    AppStartUp();
    QCOMPARE(hooks.Messages.size(), size_t(1));
    QVERIFY(hooks.Messages[0].Text.contains(QString::fromStdString(home.Path("kro.ini"))));
    QCOMPARE(hooks.Messages[0].Flags, unsigned(mbOK | mbIconWarning));

    SetLanguage("en"); // the run's language, saved nowhere and told no more
    QCOMPARE(hooks.Messages.size(), size_t(1));
    QVERIFY(std::filesystem::is_directory(home.Path("kro.ini")));
    QVERIFY(std::filesystem::is_empty(home.Path("kro.ini")));
}

void TestStartProblems::AReadOnlySettingsFileRefusesAChangeNamingIt() {
    TScriptedHooks hooks;
    TOtherHome home(FHome);
    const std::string name = home.Path("kro.ini");
    std::ofstream(name) << "[ExeSet]\nLang=en\n";
    ::chmod(name.c_str(), 0444);
    AppStartUp();
    QCOMPARE(hooks.Messages.size(), size_t(0));

    SetLanguage("zh_CN");
    QCOMPARE(hooks.Messages.size(), size_t(1));
    QVERIFY(hooks.Messages[0].Text.contains(QString::fromStdString(name)));
    SetLanguage("en");
    QCOMPARE(hooks.Messages.size(), size_t(1));
    QCOMPARE(ReadAll(name), std::string("[ExeSet]\nLang=en\n"));
}

// The runtime folder lies below a plain file: the lock cannot be made, for the superuser too.
void TestStartProblems::ALockThatCannotBeMadeIsNoRunningStation() {
    TScriptedHooks hooks;
    const std::string plain = FHome.Path("plain");
    std::ofstream(plain) << "not a folder";
    const QString folder = QString::fromStdString(plain) + "/run";
    TSingleInstance instance("{test}", nullptr, folder);
    QVERIFY(!instance.CheckSingleInstance("TRecMgrMain"));
    QCOMPARE(hooks.Messages.size(), size_t(1));
    const QString text = hooks.Messages[0].Text;
    QVERIFY2(text.contains(folder + "/kro-{test}.lock"), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString(std::generic_category().message(ENOTDIR))),
             qPrintable(text));
}

KRO_APP_TEST_MAIN(TestStartProblems)
#include "test_startproblems.moc"
