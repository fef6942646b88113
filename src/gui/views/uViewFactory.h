// The station's view factory: creates the document views as sub-windows of the main window's work
// space. The main window installs one at start (SetViewFactory) with its work space.
//
// Until the trend view exists, the grid view stands in for it: asking a document for its trend view
// answers (and, if needed, creates) its grid view.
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
