#include "uSingleInstance.h"

#include "uGuiText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

const QByteArray cRaiseCommand = "raise ";
const QByteArray cOpenCommand = "open ";

// Why the lock file aPath cannot be made, in the system's words: QLockFile only tells the kind of
// failure, so the file is made once more here to learn the cause.
std::string LockFailureReason(const QString& aPath) {
    const QByteArray path = QFile::encodeName(aPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::generic_category().message(errno);
    ::close(fd);
    ::unlink(path.constData());
    return std::generic_category().message(EIO);
}

} // namespace

TSingleInstance::TSingleInstance(const QString& aMutexName, QObject* aParent, const QString& aFolder)
    : QObject(aParent), FMutexName(aMutexName), FFolder(aFolder) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::RuntimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

bool TSingleInstance::CheckSingleInstance(const QString& aMainClass, const QString& aFileName) {
    const QString base = (FFolder.isEmpty() ? RuntimeDir() : FFolder) + "/kro-" + FMutexName;
    FLock = std::make_unique<QLockFile>(base + ".lock");
    // Only a lock whose process is gone is stale; a running station keeps its lock however old.
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0) && FLock->error() != QLockFile::LockFailedError) {
        FLock.reset();
        ReportStartUpProblem(FillText(TranslateText("Cannot make the lock \"%s\": %s"),
                                      {StdStr(base) + ".lock", LockFailureReason(base + ".lock")}));
        return false;
    }
    if (FLock->isLocked()) {
        const QString socketName = base + ".sock";
        QLocalServer::removeServer(socketName);
        FServer = new QLocalServer(this);
        FServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
        if (!FServer->listen(socketName))
            LogEvent(0x0015, "TSingleInstance", lkWarn,
                     "Cannot listen on " + StdStr(socketName) + ": " + StdStr(FServer->errorString()));
        return false;
    }
    FLock.reset();
    // The running station may be between taking its lock and listening: try for a short while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(base + ".sock");
        if (socket.waitForConnected(500)) {
            socket.write(cRaiseCommand + aMainClass.toUtf8() + "\n");
            // The running station has another working folder: the path goes whole.
            if (!aFileName.isEmpty())
                socket.write(cOpenCommand + QFileInfo(aFileName).absoluteFilePath().toUtf8() + "\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            break;
        }
        QThread::msleep(100);
    }
    return true;
}

void TSingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine();
                line.chop(line.endsWith('\n') ? 1 : 0);
                if (line.startsWith(cRaiseCommand))
                    RaiseWindow(QString::fromUtf8(line.mid(cRaiseCommand.size())).trimmed());
                else if (line.startsWith(cOpenCommand))
                    Q_EMIT OpenFileRequested(QString::fromUtf8(line.mid(cOpenCommand.size())));
            }
        });
    }
}

void TSingleInstance::RaiseWindow(const QString& aClassName) {
    if (aClassName.isEmpty())
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (aClassName != QLatin1String(w->metaObject()->className()))
            continue;
        LogEvent(0x0016, StdStr(aClassName), lkInfo, "Brought to the front by a further start");
        // A minimised station comes back in the state it had before (maximised as a rule).
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->show();
        w->raise();
        w->activateWindow();
        break;
    }
}
