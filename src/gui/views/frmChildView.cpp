#include "frmChildView.h"

#include "uGuiText.h"
#include "uKroEvents.h"
#include "uRecFile.h"

#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

TChildViewForm::TChildViewForm(TRecDocMgr* aDocMgr, const char* aCaption, QWidget* aParent)
    : QWidget(aParent), TChildView(aDocMgr), FCaptionId(aCaption) {
    setWindowTitle(OwnTitle());
}

QString TChildViewForm::OwnTitle() const {
    // The view's name, then its file's: "Trend View - Demo.NHD". The Window menu lists the child
    // windows by these titles, so views of several files can be told apart.
    if (DocMgr() == nullptr)
        return Tr(FCaptionId);
    return Tr(FCaptionId) + " - " + QFileInfo(QStr(DocMgr()->Data().FileName())).fileName();
}

TChildViewForm::~TChildViewForm() {
    ReleaseDoc();
}

QMdiSubWindow* TChildViewForm::AddToArea(QMdiArea* aArea) {
    QMdiSubWindow* sub = aArea->addSubWindow(this);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates aOld, Qt::WindowStates aNew) {
                if ((aNew & Qt::WindowActive) && !(aOld & Qt::WindowActive))
                    ViewActivate();
            });
    sub->show();
    return sub;
}

QMdiSubWindow* TChildViewForm::SubWindow() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TChildViewForm::BringToFront() {
    QMdiSubWindow* sub = SubWindow();
    if (sub == nullptr) {
        show();
        raise();
        return;
    }
    if (QMdiArea* area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    sub->showMaximized();
    sub->raise();
}

void TChildViewForm::SetCaption(const std::string& aCaption) {
    FOwnCaption = true;
    setWindowTitle(QStr(aCaption));
}

std::string TChildViewForm::Caption() const {
    return StdStr(windowTitle());
}

void TChildViewForm::FreeView() {
    // The sub-window owns the view: freeing it frees both and takes it out of the work space.
    if (QMdiSubWindow* sub = SubWindow())
        delete sub;
    else
        delete this;
}

bool TChildViewForm::event(QEvent* aEvent) {
    if (aEvent->type() == WM_LANG_CHANGED) {
        if (!FOwnCaption)
            setWindowTitle(OwnTitle());
        UpdateView();
        return true;
    }
    return QWidget::event(aEvent);
}

TChildViewForm* ChildViewOf(QMdiSubWindow* aSubWindow) {
    return aSubWindow != nullptr ? qobject_cast<TChildViewForm*>(aSubWindow->widget()) : nullptr;
}
