#include "uViewFactory.h"

#include "frmBarView.h"
#include "frmGridView.h"
#include "frmPolarView.h"
#include "frmTrendView.h"

namespace {

// A view of class T on aDoc, in a sub-window of aArea when there is one.
template <class T>
TChildView* NewView(TRecDocMgr& aDoc, QMdiArea* aArea) {
    auto* view = new T(&aDoc);
    if (aArea != nullptr)
        view->AddToArea(aArea);
    return view;
}

} // namespace

TChildView* TMdiViewFactory::CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) {
    switch (aKind) {
    case cvkGrid:
        return NewView<TGridView>(aDoc, FArea);
    case cvkTrend:
        return NewView<TTrendView>(aDoc, FArea);
    case cvkPolar:
        return NewView<TPolarView>(aDoc, FArea);
    case cvkChBar:
        return NewView<TBarView>(aDoc, FArea);
    default:
        return nullptr;
    }
}
