#include "uKroApplication.h"

#include "uAppUtils.h"
#include "uKroEvents.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace {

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

TKroApplication::TKroApplication(int& aArgc, char** aArgv)
    : QApplication(aArgc, aArgv), FHooks(std::make_unique<TAppHooks>()) {}

TKroApplication::~TKroApplication() {
    FHooks.reset();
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
