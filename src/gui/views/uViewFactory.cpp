#include "uViewFactory.h"

#include "frmGridView.h"

TChildView* TMdiViewFactory::CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) {
    switch (aKind) {
    case cvkGrid: {
        auto* view = new TGridView(&aDoc);
        if (FArea != nullptr)
            view->AddToArea(FArea);
        return view;
    }
    case cvkTrend:
        return aDoc.GetGridView();
    default:
        return nullptr;
    }
}
