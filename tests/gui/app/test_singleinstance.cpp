// The single-instance rule, with the built station: a second start without "-s" asks the running
// one to come to the front and ends with 0; "-s" starts another one; a station that was killed
// leaves nothing that refuses the next start.
#include "AppTestKit.h"
#include "SimProcess.h"
#include "TempFolder.h"
#include "uGuiText.h"
#include "uRecFile.h"

#include <QDirIterator>
#include <QFile>

#include <memory>

namespace {

const QString cRaised = "Brought to the front by a further start";

// Stations started for one test, each in the same application and runtime folders.
class TStations {
public:
    TStations() { QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    ~TStations() {
        for (auto& p : FProcesses)
            p->Kill();
    }
    TChildProcess& Start(const QStringList& aArgs = {}) {
        TSpawn spawn;
        spawn.Argv = {KRO_APP_DIR "/kro"};
        for (const QString& arg : aArgs)
            spawn.Argv.push_back(StdStr(arg));
        spawn.Env = {"KRO_HOME=" + StdStr(Home()), "XDG_RUNTIME_DIR=" + StdStr(Runtime()),
                     "QT_QPA_PLATFORM=offscreen"};
        FProcesses.push_back(std::make_unique<TChildProcess>(spawn));
        return *FProcesses.back();
    }
    // The running station listens once it holds the name.
    QString SocketName() const { return Runtime() + "/kro-{66D97E00978E}.sock"; }
    // The process that holds the name: the first line of the lock file.
    qint64 LockHolder() const {
        QFile file(Runtime() + "/kro-{66D97E00978E}.lock");
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readLine().trimmed().toLongLong();
    }
    // How many times the running stations have been asked to come to the front (their logs).
    int RaiseCount() const { return LogCount(cRaised); }
    // How many times aText stands in the logs of the stations.
    int LogCount(const QString& aText) const {
        int count = 0;
        QDirIterator it(Home() + "/Data/Log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            count += ReadUtf16File(it.next()).count(aText);
        return count;
    }
    // A small history file in the stations' folder.
    QString Recording(const QString& aName) const {
        const QString path = Home() + "/" + aName;
        TRecFile file(StdStr(path));
        file.NewTestData({.Rows = 10, .Channels = 2, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
        return path;
    }

private:
    QString Home() const { return QString::fromStdString(FHome.Path().string()); }
    QString Runtime() const { return QString::fromStdString(FRuntime.Path().string()); }

    TTempFolder FHome{"kro-si"}, FRuntime{"kro-rt"};
    std::vector<std::unique_ptr<TChildProcess>> FProcesses;
};

bool EndsWithZero(TChildProcess& aProcess) {
    return aProcess.WaitFor(30000) == 0;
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
    TChildProcess& first = s.Start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.SocketName()), 30000);

    QVERIFY(EndsWithZero(s.Start()));
    QTRY_COMPARE_WITH_TIMEOUT(s.RaiseCount(), 1, 30000);
    QVERIFY(first.Running());

    // "-s" skips the check: that station runs beside the first, which still holds the name, so a
    // further plain start is refused and raises the first again.
    TChildProcess& skipping = s.Start({"-s"});
    QVERIFY(EndsWithZero(s.Start()));
    QTRY_COMPARE_WITH_TIMEOUT(s.RaiseCount(), 2, 30000);
    QVERIFY(skipping.Running());
    QVERIFY(first.Running());
}

void TestSingleInstance::AKilledStationDoesNotBlockTheNextStart() {
    TStations s;
    TChildProcess& first = s.Start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.SocketName()), 30000);
    first.Kill();
    QVERIFY(!first.Running());

    // Its lock and socket are left behind; the next station takes them over and is the one that
    // a further start raises.
    TChildProcess& next = s.Start();
    QTRY_COMPARE_WITH_TIMEOUT(s.LockHolder(), qint64(next.Pid()), 30000);
    QVERIFY(EndsWithZero(s.Start()));
    QTRY_COMPARE_WITH_TIMEOUT(s.RaiseCount(), 1, 30000);
    QVERIFY(next.Running());
}

void TestSingleInstance::TheFileOfAFurtherStartOpensInTheRunningStation() {
    const QString cOpened = "Open elapsed";
    TStations s;
    TChildProcess& first = s.Start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.SocketName()), 30000);
    QVERIFY(EndsWithZero(s.Start({s.Recording("one.NHD")})));
    QTRY_COMPARE_WITH_TIMEOUT(s.LogCount(cOpened), 1, 30000);
    QVERIFY(first.Running());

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
