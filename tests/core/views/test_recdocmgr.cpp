// Documents and their views: views per kind, freeing with the last view, forwarding of rows and
// recorder events, lookup by file name, refresh of all views, curve colours, "Total time:".
#include "TempFolder.h"
#include "TestDoc.h"
#include "ViewFakes.h"
#include "uAppUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Linear search of the registry of open documents; a freed document leaves this list, so this is
// false after its deletion.
bool IsOpen(TRecDocMgr* aDoc) {
    const auto& docs = RecDocs();
    return std::find(docs.begin(), docs.end(), aDoc) != docs.end();
}

class RecDocMgr : public ::testing::Test {
protected:
    RecDocMgr() { FTmp.UseAsAppFolder(); }
    // The document list is copied first because deleting a document removes it from RecDocs, which
    // would invalidate a loop over the live list. The destructor body runs before FTmp and FEnv
    // are destroyed, so documents free their views while the fake environment still exists.
    ~RecDocMgr() override {
        // Documents still open free their views with them.
        const std::vector<TRecDocMgr*> docs = RecDocs();
        for (TRecDocMgr* doc : docs)
            delete doc;
    }
    // A document on a new sample recording of aRows rows.
    TRecDocMgr* NewDoc(const std::string& aName = "doc.NHD", int aRows = 10, int aChannels = 4,
                       int aInterval = 1) {
        // Every file lives in the temp folder, and the default name is the same each time, so
        // tests holding several documents pass distinct names.
        return ::NewDoc(FTmp / aName, aRows, aChannels, aInterval);
    }
    TTempFolder FTmp;
    TViewEnvironment FEnv;
};

} // namespace

TEST_F(RecDocMgr, KeepsOneViewPerKindAndFreesAFileDocumentWithItsLastView) {
    TRecDocMgr* doc = NewDoc();
    ASSERT_TRUE(IsOpen(doc));
    // GetView with a kind that has no view returns null rather than creating one.
    EXPECT_EQ(doc->GetView(cvkUnknown), nullptr);

    TChildView* grid = doc->GetGridView();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(doc->GetGridView(), grid) << "asked twice, one view";
    EXPECT_EQ(doc->FindView(cvkGrid), grid);
    TChildView* trend = doc->GetTrendView();
    EXPECT_NE(trend, grid);
    // TFakeView::Alive counts fake views that are still undeleted: here the grid and the trend
    // view.
    EXPECT_EQ(TFakeView::Alive(), 2);

    // The trend view goes: the grid keeps the document; a new request makes a new trend view.
    delete trend;
    EXPECT_EQ(doc->FindView(cvkTrend), nullptr);
    EXPECT_TRUE(IsOpen(doc));
    EXPECT_NE(doc->GetTrendView(), nullptr);
    // FindView only looks the view up, so deleting its result leaves the grid as the only view.
    delete doc->FindView(cvkTrend);

    // The last view goes: the document, active until now, goes with it.
    grid->ViewActivate();
    EXPECT_EQ(DocHost().ActiveDoc(), doc);
    EXPECT_EQ(doc->ActiveView(), grid);
    delete grid;
    EXPECT_FALSE(IsOpen(doc));
    EXPECT_EQ(DocHost().ActiveDoc(), nullptr);
    EXPECT_EQ(TFakeView::Alive(), 0);
}

// A document with a device stays open after its last view goes, so it must be deleted explicitly
// at the end.
TEST_F(RecDocMgr, ARecorderDocumentOutlivesItsViewsAndShowsANewOne) {
    TRecPort port(nullptr);
    port.SetName("P1");
    TRecDevice device(&port);
    device.SetName("D1");
    TRecDocMgr* doc = NewDoc();
    doc->SetDevice(&device);

    delete doc->GetGridView();
    ASSERT_TRUE(IsOpen(doc));
    EXPECT_EQ(doc->FindView(cvkGrid), nullptr);

    ViewCalls().clear();
    doc->ShowView(cvkGrid);
    // ShowView creates the missing grid, then refreshes it before bringing it forward, in that
    // order.
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"grid:UpdateView", "grid:BringToFront"}));
    doc->ShowView(cvkUnknown); // no view of that kind: nothing

    // A view that closes stops being the active view.
    TChildView* grid = doc->FindView(cvkGrid);
    grid->ViewActivate();
    delete grid;
    EXPECT_EQ(doc->ActiveView(), nullptr);
    EXPECT_TRUE(IsOpen(doc));
    delete doc;
    EXPECT_EQ(TFakeView::Alive(), 0);
}

// With GridForTrend the factory answers a trend request with the grid, so one view fills two
// slots. Alive returning to 0 after two views shows the shared grid is freed once.
TEST_F(RecDocMgr, FreeingTheDocumentFreesItsViewsOnce) {
    TRecDocMgr* doc = NewDoc();
    FEnv.Factory.GridForTrend = true;
    TChildView* trend = doc->GetTrendView();
    EXPECT_EQ(trend, doc->FindView(cvkGrid)) << "the grid stands in for the trend view";
    doc->GetPolarView();
    EXPECT_EQ(TFakeView::Alive(), 2);
    delete doc;
    EXPECT_EQ(TFakeView::Alive(), 0);
    EXPECT_FALSE(IsOpen(doc));
}

TEST_F(RecDocMgr, TitlesARecordersViewsInMultiDeviceModeOnly) {
    TRecPort port(nullptr);
    port.SetName("COM Port");
    TRecDevice device(&port);
    device.SetName("Boiler");
    struct TCase {
        bool Multi;
        bool WithDevice;
        std::string Caption;
    } cases[] = {
        {true, true, "COM Port Boiler Trend View"},
        {false, true, ""},
        {true, false, ""},
    };
    int n = 0;
    for (const TCase& c : cases) {
        FEnv.Host.MultiDevice = c.Multi;
        // Each case gets its own file name so that no two documents share a path.
        TRecDocMgr* doc = NewDoc("doc" + std::to_string(n++) + ".NHD");
        if (c.WithDevice)
            doc->SetDevice(&device);
        EXPECT_EQ(doc->GetTrendView()->Caption(), c.Caption);
        delete doc;
    }
}

// Views are created as bar, polar, then grid in two slots, yet the calls come as grid, polar, bar,
// each once. Channels beyond the row's length get cNoLiveValue.
TEST_F(RecDocMgr, WriteRowSetsLiveValuesAndReachesEachViewOnceInKindOrder) {
    TRecDocMgr* doc = NewDoc();
    FEnv.Factory.GridForTrend = true;
    doc->GetBarView();
    doc->GetPolarView();
    doc->GetTrendView(); // the grid, in two slots

    ViewCalls().clear();
    doc->WriteRow(7, TDataRow{1.5, 2.5}); // shorter than the four channels
    EXPECT_EQ(ViewCalls(),
              (std::vector<std::string>{"grid:WriteRow 7", "polar:WriteRow 7", "bar:WriteRow 7"}));
    EXPECT_DOUBLE_EQ(doc->Data().GetRecChan(0)->Value(), 1.5);
    EXPECT_DOUBLE_EQ(doc->Data().GetRecChan(1)->Value(), 2.5);
    EXPECT_DOUBLE_EQ(doc->Data().GetRecChan(2)->Value(), cNoLiveValue);
    EXPECT_DOUBLE_EQ(doc->Data().GetRecChan(3)->Value(), cNoLiveValue);
}

TEST_F(RecDocMgr, RecorderEventsStampTheRecordRangeAndReachEveryView) {
    TRecDocMgr* doc = NewDoc("doc.NHD", 100, 2, 5);
    doc->GetGridView();
    doc->GetPolarView();
    const TRecInfo before = doc->Data().RecInfo();
    // The file's bytes are kept so the next check can prove that an unhandled code writes nothing.
    const std::string disk = TTempFolder::ReadAll(doc->Data().FileName());

    ViewCalls().clear();
    doc->ExecEvt(12);
    EXPECT_EQ(TTempFolder::ReadAll(doc->Data().FileName()), disk) << "other codes leave the file alone";
    EXPECT_EQ(ViewCalls(), (std::vector<std::string>{"grid:ExecEvt 12", "polar:ExecEvt 12"}));

    // lo is one second before the event. The lower bound then drops lo's milliseconds, so a start
    // stamp without sub-second part still passes.
    const TDateTime lo = TDateTime::Now().AddSeconds(-1);
    doc->ExecEvt(cEvtSampleStarted);
    const TDateTime started = MarkToDateTime(doc->Data().RecInfo().StartTime);
    EXPECT_GE(started, lo.AddMSecs(-lo.MSecs() % 1000));
    EXPECT_LE(started, TDateTime::Now());

    doc->ExecEvt(cEvtDeactivated);
    // The end is stamped at the time of the last row, index 99 of 100, and the record count stays
    // as it was.
    EXPECT_EQ(MarkToDateTime(doc->Data().RecInfo().EndTime), doc->Data().RowToTime(99));
    EXPECT_EQ(doc->Data().RecInfo().RecCount, before.RecCount);
    EXPECT_EQ(ViewCalls().back(), "polar:ExecEvt 69");

    // A recording that ended before its first row: the end stays at the start.
    TRecDocMgr* empty = NewDoc("empty.NHD", 0, 2);
    empty->ExecEvt(cEvtDeactivated);
    EXPECT_EQ(MarkToDateTime(empty->Data().RecInfo().EndTime),
              MarkToDateTime(empty->Data().RecInfo().StartTime));
}

TEST_F(RecDocMgr, FindsADocumentByAnySpellingOfItsFile) {
    TRecDocMgr* a = NewDoc("a.NHD");
    TRecDocMgr* b = NewDoc("b.NHD");
    // The link names b's file, so the lookup must resolve links before comparing paths.
    std::filesystem::create_symlink(FTmp / "b.NHD", FTmp / "link.NHD");
    EXPECT_EQ(FindRecDoc(FTmp / "a.NHD"), a);
    const std::filesystem::path dir = FTmp.Dir();
    EXPECT_EQ(FindRecDoc(FTmp.Dir() + "./a.NHD"), a);
    EXPECT_EQ(FindRecDoc((dir / ".." / dir.parent_path().filename() / "a.NHD").string()), a);
    EXPECT_EQ(FindRecDoc(FTmp / "link.NHD"), b);
    EXPECT_EQ(FindRecDoc(FTmp / "c.NHD"), nullptr);
    // Names that differ in letter case are different files here.
    TTempFolder::WriteAll(FTmp / "A.NHD", "");
    EXPECT_EQ(FindRecDoc(FTmp / "A.NHD"), nullptr);
}

TEST_F(RecDocMgr, UpdateAllViewsRefreshesEveryViewInCreationOrder) {
    for (bool multi : {false, true}) {
        FEnv.Host.MultiDevice = multi;
        FEnv.Host.DigitRefreshes = 0;
        // With no documents, only multi-device mode refreshes the digit view, once per call.
        UpdateAllViews(); // no views: at most the digit view
        EXPECT_EQ(FEnv.Host.DigitRefreshes, multi ? 1 : 0);
    }
    TRecDocMgr* a = NewDoc("a.NHD");
    TRecDocMgr* b = NewDoc("b.NHD");
    a->GetPolarView();
    b->GetGridView();
    a->GetGridView();
    ViewCalls().clear();
    UpdateAllViews();
    // The order is creation order across documents (a's polar, b's grid, a's grid), not grouped by
    // document.
    EXPECT_EQ(ViewCalls(),
              (std::vector<std::string>{"polar:UpdateView", "grid:UpdateView", "grid:UpdateView"}));
}

TEST_F(RecDocMgr, DialogsStartFromTheActiveViewOrTheWholeDocument) {
    TRecDocMgr* doc = NewDoc("doc.NHD", 50, 2, 2);
    TDateTime x1, x2;
    int interval = 0;
    // With no active view it returns false and fills the whole recording's range with interval 1.
    EXPECT_FALSE(doc->GetDialogRange(x1, x2, interval));
    EXPECT_EQ(x1, doc->Data().GetStartTime());
    EXPECT_EQ(x2, doc->Data().GetEndTime());
    EXPECT_EQ(interval, 1);

    auto* view = static_cast<TFakeView*>(doc->GetGridView());
    view->SetInterval(4);
    view->SetSelected(doc->Data().RowToTime(3), doc->Data().RowToTime(9));
    view->ViewActivate();
    // The active view's selection and interval take over, and the call reports true.
    EXPECT_TRUE(doc->GetDialogRange(x1, x2, interval));
    EXPECT_EQ(x1, doc->Data().RowToTime(3));
    EXPECT_EQ(x2, doc->Data().RowToTime(9));
    EXPECT_EQ(interval, 4);
}

TEST_F(RecDocMgr, LogsTheEndOfEachView) {
    std::vector<std::string> lines;
    SetLogReceiver([&](int aId, const std::string& aIdent, TLogKind, const std::string& aMsg) {
        lines.push_back(std::to_string(aId) + " " + aIdent + " " + aMsg);
    });
    TRecDocMgr* doc = NewDoc();
    delete doc->GetGridView();
    // The receiver is cleared before the checks because the lambda holds a reference to the local
    // lines.
    SetLogReceiver({});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "8756 TFakeView.grid grid child view free."),
              lines.end());
}

TEST(CurveColors, SettingsOverrideOnlyTheColoursTheyHold) {
    TTempFolder tmp;
    tmp.UseAsAppFolder();
    // Only Color3 is written; the expected table keeps the built-in value for every other slot.
    AppIni().WriteInteger("ViewSet", "Color3", 0x123456);
    LoadCurveColors();
    const std::array<TColor, cCurveColorCount> expected = {0x0000FF, 0x00FF00, 0x00FFFF, 0x123456,
                                                           0xFFFF00, 0xFF0000, 0x0080FF, 0xFF0080,
                                                           0x800080, 0x008000, 0xF0CAA6, 0x808000};
    EXPECT_EQ(CurveColors(), expected);
}

TEST_F(RecDocMgr, TotalTimeCountsFromTheFirstToTheLastRow) {
    struct TCase {
        int Rows, Interval;
        const char* Text;
    } cases[] = {
        {0, 5, "0H0M0S"}, {1, 5, "0H0M0S"}, {3601, 1, "1H0M0S"}, {100, 5, "0H8M15S"}, {86401, 1, "24H0M0S"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        TRecDocMgr* doc = NewDoc("t" + std::to_string(n++) + ".NHD", c.Rows, 1, c.Interval);
        EXPECT_EQ(TotalTimeText(doc->Data()), c.Text) << c.Rows << " rows";
        delete doc;
    }
}
