// What the trend view tests share: the view test environment with the settings object and the
// display configuration following each case's application folder, and a view factory that makes
// trend views.
#pragma once

#include "ViewTestKit.h"
#include "frmTrendView.h"
#include "uChartSeries.h"
#include "uKroConfig.h"

class TTrendFactory : public TViewFactory {
public:
    TChildView* CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) override {
        if (aKind != cvkTrend)
            return nullptr;
        auto* view = new TTrendView(&aDoc);
        view->resize(1034, 532);
        return view;
    }
};

class TTrendTestEnv : public TViewTestEnv {
public:
    TTrendTestEnv() {
        AppShutDown(); // the settings object follows this case's application folder
        CreateDisplayCfg();
        SetViewFactory(&Trends);
    }
    ~TTrendTestEnv() {
        const std::vector<TRecDocMgr*> docs = RecDocs();
        for (TRecDocMgr* doc : docs)
            delete doc;
        FreeDisplayCfg();
        AppShutDown();
    }
    // The document's trend view, filled.
    static TTrendView* Trend(TRecDocMgr* aDoc) {
        auto* view = static_cast<TTrendView*>(aDoc->GetTrendView());
        view->UpdateView();
        return view;
    }
    TTrendFactory Trends;
};

// The points of a curve as (x, y) pairs.
using TPoints = std::vector<std::pair<double, double>>;
inline TPoints PointsOf(const TLineSeries& aCurve) {
    TPoints points;
    for (int i = 0; i < aCurve.Count(); ++i)
        points.emplace_back(aCurve.XValue(i), aCurve.YValue(i));
    return points;
}

// Lets every posted notification of the views run.
inline void RunPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
