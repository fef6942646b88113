#include "uViewFactory.h"

#include "frmGridView.h"
#include "frmTrendView.h"

TChildView* TMdiViewFactory::CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) {
    switch (aKind) {
    case cvkGrid: {
        auto* view = new TGridView(&aDoc);
        if (FArea != nullptr)
            view->AddToArea(FArea);
        return view;
    }
    case cvkTrend: {
        auto* view = new TTrendView(&aDoc);
        if (FArea != nullptr)
            view->AddToArea(FArea);
        return view;
    }
    default:
        return nullptr;
    }
}
