// The windows' base of every document view: a widget that lives in a sub-window of the main
// window's work space and keeps the core's child-view contract (TChildView).
//
// Closing the sub-window frees the view (and so, with its last view, a file document); a document
// that goes frees its views' sub-windows. Activating the sub-window makes the view's document the
// active document and the view its active view. WM_LANG_CHANGED re-translates the caption and
// refreshes the view.
#pragma once

#include "uRecView.h"
#include "uViewHost.h"

#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

class TChildViewForm : public QWidget, public TChildView {
    Q_OBJECT
public:
    // aCaption: the view's own caption ("Grid View"), translated now and after each language switch.
    TChildViewForm(TRecDocMgr* aDocMgr, const char* aCaption, QWidget* aParent = nullptr);
    ~TChildViewForm() override;

    // Puts the view into a new sub-window of aArea (freed on close) and shows it.
    QMdiSubWindow* AddToArea(QMdiArea* aArea);
    // The sub-window holding the view, if any.
    QMdiSubWindow* SubWindow() const;

    void BringToFront() override;
    // A caption of the document's own (a recorder's views in multi-device mode) replaces the view's
    // caption for good.
    void SetCaption(const std::string& aCaption) override;
    std::string Caption() const override;
    void FreeView() override;

    // The main window's commands that only some views answer (the grid selects all its lines, the
    // trend view works its curves); the base ignores them.
    virtual void SelectAll() {}
    virtual void ToggleCurveSetting() {}
    virtual void SetAllCurveVisible(bool) {}
    virtual void SetGroupCurveVisible(bool /*aPrior*/) {}
    virtual void WholeRange() {}

protected:
    bool event(QEvent* aEvent) override;

private:
    // The translated caption with the document's file name.
    QString OwnTitle() const;

    const char* FCaptionId;
    bool FOwnCaption = false;
};

// The view in a sub-window of the work space, or null for other sub-windows (the digit view).
TChildViewForm* ChildViewOf(QMdiSubWindow* aSubWindow);
