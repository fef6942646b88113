// The single-instance rule of the station. The first station of a user holds a lock file named
// after the mutex name in the runtime folder and listens on a local socket of the same name; a
// further start finds the lock taken, asks the running station over the socket to bring its main
// window to the front, and ends. A crashed station leaves no obstacle: the lock file names its
// process, and a lock whose process is gone is taken over. A lock that cannot be made at all (the
// runtime folder is missing or not writable) is no sign of another station: the station says so
// and runs without the rule.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock and the socket go to aFolder, the runtime folder when empty.
    explicit TSingleInstance(const QString& aMutexName, QObject* aParent = nullptr,
                             const QString& aFolder = {});
    ~TSingleInstance() override;

    // True when another station is running: it has been asked to bring the top-level window of
    // class aMainClass to the front, and to open aFileName (made absolute here) when one is given.
    // False when this process is the running station from now on, and when the lock cannot be made
    // (told through ReportStartUpProblem with the reason).
    bool CheckSingleInstance(const QString& aMainClass, const QString& aFileName = {});

Q_SIGNALS:
    // The running station: a further start asks it to open aFileName (an absolute path).
    void OpenFileRequested(const QString& aFileName);

public:
    // Where the lock file and the socket live: the user's runtime folder.
    static QString RuntimeDir();

private:
    void OnNewConnection();
    static void RaiseWindow(const QString& aClassName);

    QString FMutexName;
    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
};
