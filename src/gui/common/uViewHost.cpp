/*
 * Holds the installed view host, falling back to a do-nothing TViewHost, and finds the main window
 * among the top-level widgets.
 */
#include "uViewHost.h"

#include <QApplication>
#include <QMainWindow>

namespace {

TViewHost gPlainHost;
TViewHost* gHost = nullptr;

} // namespace

void SetViewHost(TViewHost* aHost) {
    gHost = aHost;
}

TViewHost& ViewHost() {
    return gHost != nullptr ? *gHost : gPlainHost;
}

QWidget* MainWindowWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) != nullptr)
            return w;
    return nullptr;
}
