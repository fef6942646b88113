// What the view and dialog tests share: an application folder of their own, message boxes that
// are recorded and answered instead of shown, modal dialogs driven by a script, and documents on
// sample recordings.
#pragma once

#include "TempFolder.h"
#include "TestDoc.h"
#include "frmGridView.h"
#include "uAppUtils.h"
#include "uGuiHooks.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uViewFactory.h"

#include <QApplication>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// Message boxes are recorded (caption and text) and answered with OK.
class TScriptedHooks : public TGuiHooks {
public:
    struct TMessage {
        QString Caption, Text;
    };
    std::vector<TMessage> Messages;
    int Answer = idOK; // the button every message box answers with
    int MessageBox(QWidget*, const QString& aCaption, const QString& aText, unsigned) override {
        Messages.push_back({aCaption, aText});
        return Answer;
    }
    QStringList Texts() const {
        QStringList texts;
        for (const TMessage& m : Messages)
            texts << m.Text;
        return texts;
    }
};

// Answers the modal dialogs that the code under test opens, one handler per dialog in order of
// appearance. Each handler must close its dialog. Seen lists the object names of the dialogs.
class TModalScript : public QObject {
public:
    using THandler = std::function<void(QWidget*)>;
    explicit TModalScript(std::vector<THandler> aHandlers) : FHandlers(std::move(aHandlers)) {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
        FTimer.start();
    }
    QStringList Seen;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == FLast)
            return;
        FLast = modal;
        Seen << modal->objectName();
        if (FNext < FHandlers.size())
            FHandlers[FNext++](modal);
        else
            modal->close(); // not scripted: closed, and visible in Seen
    }
    QTimer FTimer;
    std::vector<THandler> FHandlers;
    size_t FNext = 0;
    QPointer<QWidget> FLast;
};

// The application folder, the hooks and the view factory of one test case.
class TViewTestEnv {
public:
    TViewTestEnv() {
        FHome.UseAsAppFolder();
        SetGuiHooks(&Hooks);
        SetViewFactory(&Factory);
    }
    ~TViewTestEnv() {
        const std::vector<TRecDocMgr*> docs = RecDocs();
        for (TRecDocMgr* doc : docs)
            delete doc;
        SetViewFactory(nullptr);
        SetGuiHooks(nullptr);
        DocHost().SetActiveDoc(nullptr);
    }
    std::string Path(const std::string& aName) const { return FHome.File(aName); }

    // A document on a sample recording aName in the application folder (TestDoc.h).
    TRecDocMgr* NewDoc(int aRows, int aChannels = 4, const std::string& aName = "doc.NHD",
                       int aInterval = 1) {
        return ::NewDoc(Path(aName), aRows, aChannels, aInterval);
    }
    // The document's grid view, filled.
    static TGridView* Grid(TRecDocMgr* aDoc) {
        auto* grid = static_cast<TGridView*>(aDoc->GetGridView());
        grid->UpdateView();
        return grid;
    }

    TScriptedHooks Hooks;
    TMdiViewFactory Factory;

private:
    TTempFolder FHome{"kro-gui"};
};
