#include "uCoreHooks.h"

#include "frmSysEvent.h"
#include "uAppUtils.h"
#include "uDevTree.h"
#include "uGuiHooks.h"
#include "uKroApplication.h"
#include "uKroDevice.h"
#include "uLanguage.h"
#include "uMainThread.h"
#include "uRecView.h"
#include "uViewHost.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <utility>

namespace {

// Runs the core's posted calls in the main thread's event loop.
class TQtMainThreadPoster : public TMainThreadPoster {
public:
    void PostToMain(std::function<void()> aCall) override {
        QMetaObject::invokeMethod(qApp, std::move(aCall), Qt::QueuedConnection);
    }
};

TQtMainThreadPoster gPoster;

// Qt's own texts (the standard dialogs: files, folders, colours, printing) in the station's
// language, from Qt's catalogues where the system has them.
std::unique_ptr<QTranslator> gQtTranslator;

void DropPlatformTranslator() {
    if (gQtTranslator) {
        QCoreApplication::removeTranslator(gQtTranslator.get());
        gQtTranslator.reset();
    }
}

void SelectPlatformLanguage() {
    DropPlatformTranslator();
    const QString lang = QString::fromStdString(CurrentLanguage());
    if (lang.isEmpty() || lang == "en")
        return;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load("qtbase_" + lang, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        gQtTranslator = std::move(translator);
}

} // namespace

TAppHooks::TAppHooks() {
    SetMainThreadPoster(&gPoster);
    SetGuiHooks(nullptr);
    SetLogReceiver(&AppLog, lkInfo);
    // The application object has just set the process locale from the environment, which under
    // LANG=C (or unset) turns the messages locale back to "C", where the catalogues go unread: a
    // start that came first selects its language once more.
    if (AppStarted())
        SelectCatalogueLanguage(CurrentLanguage());
    SelectPlatformLanguage();
    SetLanguageHook([] {
        SelectPlatformLanguage();
        PostLangChanged();
    });
}

TAppHooks::~TAppHooks() {
    SetLanguageHook({});
    DropPlatformTranslator();
    SetLogReceiver({});
    SetWindowHooks(nullptr);
    SetMainThreadPoster(nullptr);
}

TMainHooks::TMainHooks(TDocHost& aDocHost, TViewHost& aViewHost, TViewFactory& aViewFactory,
                       TDeviceHost& aDeviceHost) {
    SetDocHost(&aDocHost);
    SetViewHost(&aViewHost);
    SetViewFactory(&aViewFactory);
    CreateRecTree();
    SetDeviceHost(&aDeviceHost);
}

TMainHooks::~TMainHooks() {
    Close();
}

void TMainHooks::Close() {
    if (std::exchange(FClosed, true))
        return;
    // The ports close first: their threads end, so nothing is posted any more. What they posted
    // before runs once, while the tree and the hosts it reaches are still there.
    if (RecTreeExists())
        for (int i = 0; i < RecTree().PortCount(); ++i)
            RecTree().Port(i)->SetActive(false);
    QCoreApplication::sendPostedEvents();
    // The recorders have stopped; from here on they no longer reach the main window.
    SetDeviceHost(nullptr);
    FreeRecTree();
    SetViewFactory(nullptr);
    SetViewHost(nullptr);
    SetDocHost(nullptr);
}
