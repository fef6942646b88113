#include "uKroApplication.h"

#include "uGuiHooks.h"
#include "uKroEvents.h"
#include "uMainThread.h"

#include <QLibraryInfo>
#include <QMdiSubWindow>
#include <QTranslator>
#include <QWidget>

#include <memory>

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

std::string ClassNameOf(const QObject* aObject) {
    return aObject ? aObject->metaObject()->className() : "TKroApplication";
}

} // namespace

void PostLangChanged() {
    // Every window: the top-level ones and the views in the main window's work space (they are
    // windows to the user, widgets inside a sub-window to Qt).
    for (QWidget* w : QApplication::allWidgets()) {
        const bool mdiChild = w->parentWidget() && qobject_cast<QMdiSubWindow*>(w->parentWidget()) &&
                              static_cast<QMdiSubWindow*>(w->parentWidget())->widget() == w;
        if (w->isWindow() || mdiChild)
            QCoreApplication::postEvent(w, new QEvent(WM_LANG_CHANGED));
    }
}

void InstallGuiServices() {
    SetMainThreadPoster(&gPoster);
    SetGuiHooks(nullptr);
    SelectPlatformLanguage();
    SetLanguageHook([] {
        SelectPlatformLanguage();
        PostLangChanged();
    });
}

void RemoveGuiServices() {
    SetLanguageHook({});
    DropPlatformTranslator();
    SetWindowHooks(nullptr);
    SetMainThreadPoster(nullptr);
}

TKroApplication::TKroApplication(int& aArgc, char** aArgv) : QApplication(aArgc, aArgv) {
    InstallGuiServices();
}

TKroApplication::~TKroApplication() {
    RemoveGuiServices();
}

bool TKroApplication::notify(QObject* aReceiver, QEvent* aEvent) {
    try {
        return QApplication::notify(aReceiver, aEvent);
    } catch (const std::exception& e) {
        AppException(ClassNameOf(aReceiver), e);
    } catch (...) {
        AppException(ClassNameOf(aReceiver), "unknown exception");
    }
    return false;
}
