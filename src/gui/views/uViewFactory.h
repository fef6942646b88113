// The station's view factory: creates the document views as sub-windows of the main window's work
// space. The main window installs one at start (SetViewFactory) with its work space.
#pragma once

#include "uRecView.h"

class QMdiArea;

class TMdiViewFactory : public TViewFactory {
public:
    // aArea null: views are top-level windows (tests, tools).
    explicit TMdiViewFactory(QMdiArea* aArea = nullptr) : FArea(aArea) {}
    TChildView* CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) override;

private:
    QMdiArea* FArea;
};
