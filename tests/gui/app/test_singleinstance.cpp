// The single-instance rule, with the built station: a second start without "-s" asks the running
// one to come to the front and ends with 0; "-s" starts another one; a station that was killed
// leaves nothing that refuses the next start.
#include "AppTestKit.h"
#include "uGuiText.h"
#include "uRecFile.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString cRaised = "Brought to the front by a further start";

// Stations started for one test, each in the same application and runtime folders.
class TStations {
public:
    TStations() {
        const QString base = qEnvironmentVariable("KRO_TEST_TMP", QDir::tempPath());
        QDir().mkpath(base);
        FHome = std::make_unique<QTemporaryDir>(base + "/kro-si-XXXXXX");
        FRuntime = std::make_unique<QTemporaryDir>(base + "/kro-rt-XXXXXX");
        QFile::setPermissions(FRuntime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert("KRO_HOME", FHome->path());
        FEnv.insert("XDG_RUNTIME_DIR", FRuntime->path());
        FEnv.insert("QT_QPA_PLATFORM", "offscreen");
    }
    ~TStations() {
        for (auto& p : FProcesses) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
    QProcess& Start(const QStringList& aArgs = {}) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(FEnv);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KRO_APP_DIR) + "/kro", aArgs);
        p->waitForStarted(10000);
        FProcesses.push_back(std::move(p));
        return *FProcesses.back();
    }
    // The running station listens once it holds the name.
    QString SocketName() const { return FRuntime->path() + "/kro-{66D97E00978E}.sock"; }
    // The process that holds the name: the first line of the lock file.
    qint64 LockHolder() const {
        QFile file(FRuntime->path() + "/kro-{66D97E00978E}.lock");
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readLine().trimmed().toLongLong();
    }
    // How many times the running stations have been asked to come to the front (their logs).
    int RaiseCount() const { return LogCount(cRaised); }
    // How many times aText stands in the logs of the stations.
    int LogCount(const QString& aText) const {
        int count = 0;
        QDirIterator it(FHome->path() + "/Data/Log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            count += ReadUtf16File(it.next()).count(aText);
        return count;
    }
    // A small history file in the stations' folder.
    QString Recording(const QString& aName) const {
        const QString path = FHome->path() + "/" + aName;
        TRecFile file(StdStr(path));
        file.NewTestData({.Rows = 10, .Channels = 2, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
        return path;
    }

private:
    std::unique_ptr<QTemporaryDir> FHome, FRuntime;
    QProcessEnvironment FEnv;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

bool EndsWithZero(QProcess& aProcess) {
    return aProcess.waitForFinished(30000) && aProcess.exitStatus() == QProcess::NormalExit &&
           aProcess.exitCode() == 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TestSingleInstance(const TAppTestHome&) {}

private Q_SLOTS:
    void ASecondStartRaisesTheFirstAndEnds();
    void AKilledStationDoesNotBlockTheNextStart();
    void TheFileOfAFurtherStartOpensInTheRunningStation();
};

void TestSingleInstance::ASecondStartRaisesTheFirstAndEnds() {
    TStations s;
    QProcess& first = s.Start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.SocketName()), 30000);

    QVERIFY(EndsWithZero(s.Start()));
    QTRY_COMPARE_WITH_TIMEOUT(s.RaiseCount(), 1, 30000);
    QCOMPARE(first.state(), QProcess::Running);

    // "-s" skips the check: that station runs beside the first, which still holds the name, so a
    // further plain start is refused and raises the first again.
    QProcess& skipping = s.Start({"-s"});
    QVERIFY(EndsWithZero(s.Start()));
    QTRY_COMPARE_WITH_TIMEOUT(s.RaiseCount(), 2, 30000);
    QCOMPARE(skipping.state(), QProcess::Running);
    QCOMPARE(first.state(), QProcess::Running);
}

void TestSingleInstance::AKilledStationDoesNotBlockTheNextStart() {
    TStations s;
    QProcess& first = s.Start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.SocketName()), 30000);
    first.kill();
    QVERIFY(first.waitForFinished(10000));

    // Its lock and socket are left behind; the next station takes them over and is the one that
    // a further start raises.
    QProcess& next = s.Start();
    QTRY_COMPARE_WITH_TIMEOUT(s.LockHolder(), next.processId(), 30000);
    QVERIFY(EndsWithZero(s.Start()));
    QTRY_COMPARE_WITH_TIMEOUT(s.RaiseCount(), 1, 30000);
    QCOMPARE(next.state(), QProcess::Running);
}

void TestSingleInstance::TheFileOfAFurtherStartOpensInTheRunningStation() {
    const QString cOpened = "Open elapsed";
    TStations s;
    QProcess& first = s.Start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.SocketName()), 30000);
    QVERIFY(EndsWithZero(s.Start({s.Recording("one.NHD")})));
    QTRY_COMPARE_WITH_TIMEOUT(s.LogCount(cOpened), 1, 30000);
    QCOMPARE(first.state(), QProcess::Running);

    // "-s" and the file in either order: a station of its own that opens the file. (Each in a
    // folder of its own: stations started in the same minute would share one log file.)
    for (const bool fileFirst : {false, true}) {
        TStations alone;
        const QString file = alone.Recording("two.NHD");
        alone.Start(fileFirst ? QStringList{file, "-s"} : QStringList{"-s", file});
        QTRY_COMPARE_WITH_TIMEOUT(alone.LogCount(cOpened), 1, 30000);
    }
}

KRO_APP_TEST_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
