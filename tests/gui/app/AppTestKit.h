// What the tests of the station's shell share: an application folder of their own with the
// application utilities started on it, the station's application object, and window hooks that
// record every question and answer it from a script.
#pragma once

#include "TempFolder.h"
#include "uAppUtils.h"
#include "uGuiHooks.h"
#include "uKroApplication.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QtTest>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh application folder below KRO_TEST_TMP, the process's KRO_HOME from start-up to exit.
class TAppTestHome {
public:
    TAppTestHome() {
        FHome.UseAsAppFolder();
        AppStartUp();
    }
    ~TAppTestHome() { AppShutDown(); }
    std::string Path(const std::string& aName) const { return FHome.File(aName); }
    const std::filesystem::path& Dir() const { return FHome.Path(); }

private:
    TTempFolder FHome{"kro-app"};
};

// The top-level window of class T (a recorder's "Communication" window, a dialog), or nullptr.
template <class T>
T* TopLevelWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* win = qobject_cast<T*>(w))
            return win;
    return nullptr;
}

// The text of a UTF-16LE file (a log of the station); empty when it cannot be read.
inline QString ReadUtf16File(const QString& aFileName) {
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// Records every message box and file dialog and answers them from queues; an empty queue
// answers OK / Yes and cancels file dialogs.
class TScriptedHooks : public TGuiHooks {
public:
    struct TMessage {
        QString Caption, Text;
        unsigned Flags;
    };
    std::vector<TMessage> Messages;
    std::deque<int> Answers;
    std::deque<QString> OpenNames;
    int FileDialogs = 0;

    TScriptedHooks() { SetGuiHooks(this); }
    ~TScriptedHooks() override { SetGuiHooks(nullptr); }

    int MessageBox(QWidget*, const QString& aCaption, const QString& aText, unsigned aFlags) override {
        Messages.push_back({aCaption, aText, aFlags});
        if (!Answers.empty()) {
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        const unsigned buttons = aFlags & 0x0F;
        return buttons == mbYesNo || buttons == mbYesNoCancel ? idYes : idOK;
    }
    bool OpenFileName(QWidget*, const QString&, const QString&, QString& aFileName) override {
        ++FileDialogs;
        if (OpenNames.empty())
            return false;
        aFileName = OpenNames.front();
        OpenNames.pop_front();
        return true;
    }
    bool SaveFileName(QWidget*, const QString&, const QString&, QString&, QString*) override {
        ++FileDialogs;
        return false;
    }
};

// main() of a test of the shell: the application folder, the station's application object, the
// test object.
#define KRO_APP_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char** argv) {                                                                        \
        TAppTestHome home;                                                                                   \
        TKroApplication app(argc, argv);                                                                     \
        app.setQuitOnLastWindowClosed(false);                                                                \
        TestClass test(home);                                                                                \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
