// Fakes of the windows' side of documents: a view that records the calls it receives, a factory
// that makes such views, and a main window that records what documents tell it.
#pragma once

#include "uRecFile.h"
#include "uRecView.h"

#include <string>
#include <vector>

// Every call a fake view receives, in order, across all fake views ("grid:WriteRow 5").
inline std::vector<std::string>& ViewCalls() {
    static std::vector<std::string> calls;
    return calls;
}

class TFakeView : public TChildView {
public:
    TFakeView(TRecDocMgr* aDoc, TChildViewKind aKind, std::string aTag)
        : TChildView(aDoc), FTag(std::move(aTag)) {
        FKind = aKind;
        SetViewNames("TFakeView", FTag);
        ++Alive();
    }
    ~TFakeView() override { --Alive(); }
    static int& Alive() {
        static int alive = 0;
        return alive;
    }

    void WriteRow(int aRow, const TDataRow&) override { Log("WriteRow " + std::to_string(aRow)); }
    void ExecEvt(int aEvt) override { Log("ExecEvt " + std::to_string(aEvt)); }
    void UpdateView() override { Log("UpdateView"); }
    void BringToFront() override { Log("BringToFront"); }
    void SetCaption(const std::string& aCaption) override { FCaption = aCaption; }
    std::string Caption() const override { return FCaption; }
    void SetSelected(TDateTime aX1, TDateTime aX2) {
        FSelected = true;
        FX1 = aX1;
        FX2 = aX2;
    }
    bool GetSelectRange(TDateTime& aX1, TDateTime& aX2) override {
        if (!FSelected)
            return TChildView::GetSelectRange(aX1, aX2);
        aX1 = FX1;
        aX2 = FX2;
        return true;
    }
    const std::string& Tag() const { return FTag; }

private:
    void Log(const std::string& aCall) { ViewCalls().push_back(FTag + ":" + aCall); }

    std::string FTag;
    std::string FCaption;
    bool FSelected = false;
    TDateTime FX1, FX2;
};

// Makes a fake view per kind; with GridForTrend the grid stands in for the trend view, as the
// station does until it has a trend view of its own.
class TFakeFactory : public TViewFactory {
public:
    bool GridForTrend = false;
    TChildView* CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) override {
        static const char* const tags[] = {"trend", "grid", "polar", "bar"};
        if (aKind == cvkTrend && GridForTrend)
            return aDoc.GetGridView();
        return new TFakeView(&aDoc, aKind, tags[aKind]);
    }
};

class TFakeHost : public TDocHost {
public:
    bool MultiDevice = false;
    int UpdateActions = 0;
    int DigitRefreshes = 0;
    std::vector<TRecDocMgr*> ActiveDocs; // every SetActiveDoc
    void SetActiveDoc(TRecDocMgr* aDoc) override {
        ActiveDocs.push_back(aDoc);
        TDocHost::SetActiveDoc(aDoc);
    }
    void Update_Actions() override { ++UpdateActions; }
    bool IsMultiDevice() const override { return MultiDevice; }
    void RefreshDigitView() override { ++DigitRefreshes; }
};

// The factory and host installed for the life of the object.
struct TViewEnvironment {
    TFakeFactory Factory;
    TFakeHost Host;
    TViewEnvironment() {
        SetViewFactory(&Factory);
        SetDocHost(&Host);
        ViewCalls().clear();
    }
    ~TViewEnvironment() {
        SetViewFactory(nullptr);
        SetDocHost(nullptr);
    }
};
