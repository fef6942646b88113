/*
 * Implements the bookkeeping of documents and views: the process-wide lists of live views and open
 * documents, the installed view factory and document host, and the default curve colours. A
 * TChildView enters LiveViews when constructed and leaves it once, through ReleaseDoc, which also
 * clears its document's slots and may free the document. A TRecDocMgr owns its TRecFile and fills
 * its per-kind slots through the factory. When destroyed, it cuts each remaining view's link back
 * to it, then frees that view. Recorded rows and recorder events go from the document into the
 * channels or the file header, then to each distinct view.
 */
#include "uRecView.h"

#include "uAppUtils.h"
#include "uRecFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr int cLogViewFree = 8756;
constexpr int cLogEndTimeFailed = 29492;

TViewFactory* GViewFactory = nullptr;
// The plain host is the fallback, so DocHost always has an object to answer.
TDocHost GPlainHost;
TDocHost* GDocHost = &GPlainHost;

// Every live view in creation order: the application's windows as UpdateAllViews walks them.
std::vector<TChildView*>& LiveViews() {
    static std::vector<TChildView*> views;
    return views;
}

bool IsLive(TChildView* aView) {
    const auto& views = LiveViews();
    return std::find(views.begin(), views.end(), aView) != views.end();
}

// The caption formats of a recorder's views in multi-device mode, by kind.
const char* const cViewCaptions[] = {"%s %s Trend View", "%s %s Grid View", "%s %s Polar View",
                                     "%s %s Bar View"};

std::string FormatCaption(const std::string& aFormat, const std::string& aPort, const std::string& aName) {
    // The first pass only measures. For example, "%s %s Trend View" with "P1" and "D1" gives 16,
    // so 17 characters are written, terminator included, and the string is then cut to 16.
    const int len = std::snprintf(nullptr, 0, aFormat.c_str(), aPort.c_str(), aName.c_str());
    // A negative length means the format could not be rendered, so the format is shown as it
    // stands.
    if (len < 0)
        return aFormat;
    std::string text(static_cast<size_t>(len) + 1, '\0');
    std::snprintf(text.data(), text.size(), aFormat.c_str(), aPort.c_str(), aName.c_str());
    text.resize(static_cast<size_t>(len));
    return text;
}

// Red in the low byte: R + 256 G + 65536 B.
constexpr TColor Rgb(int aR, int aG, int aB) {
    // Example: Rgb(255, 128, 0) is 255 + 128·256 = 33023.
    return TColor(aR) | TColor(aG) << 8 | TColor(aB) << 16;
}

constexpr std::array<TColor, cCurveColorCount> cDefaultCurveColors = {
    Rgb(255, 0, 0),   Rgb(0, 255, 0), Rgb(255, 255, 0),   Rgb(255, 0, 255),
    Rgb(0, 255, 255), Rgb(0, 0, 255), Rgb(255, 128, 0),   Rgb(128, 0, 255),
    Rgb(128, 0, 128), Rgb(0, 128, 0), Rgb(166, 202, 240), Rgb(0, 128, 128)};

} // namespace

// ---------------------------------------------------------------------------------------------
// TChildView

TChildView::TChildView(TRecDocMgr* aDocMgr) : FDocMgr(aDocMgr) {
    LiveViews().push_back(this);
}

TChildView::~TChildView() {
    ReleaseDoc();
}

void TChildView::ReleaseDoc() {
    if (FReleased)
        return;
    // Set first, so a second call (from the core destructor after the windows' base has already
    // called) does nothing.
    FReleased = true;
    auto& views = LiveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    if (TRecDocMgr* doc = FDocMgr) {
        // The link is cut before DetachView and FreeIfUnused, so a document that frees itself
        // finds neither a slot nor a back link to this view.
        FDocMgr = nullptr;
        doc->DetachView(this);
        doc->FreeIfUnused();
    }
    LogMsg(cLogViewFree, FName + " child view free.", lkInfo);
}

void TChildView::SetViewNames(const std::string& aClassName, const std::string& aName) {
    FClassName = aClassName;
    FName = aName;
}

void TChildView::LogMsg(int aId, const std::string& aText, TLogKind aKind) const {
    LogEvent(aId, FClassName + "." + FName, aKind, aText);
}

void TChildView::SetInterval(int aValue) {
    FInterval = aValue;
}

int TChildView::GetRow() {
    return 0;
}
void TChildView::SetRow(int) {}
void TChildView::ExecEvt(int) {}
void TChildView::WriteRow(int, const TDataRow&) {}
void TChildView::UpdateView() {}
void TChildView::Copy() {}
void TChildView::Print(bool) {}
void TChildView::SetTimeRange(TDateTime, TDateTime) {}

bool TChildView::GetSelectRange(TDateTime& aX1, TDateTime& aX2) {
    if (FDocMgr == nullptr)
        return false;
    aX1 = FDocMgr->Data().GetStartTime();
    aX2 = FDocMgr->Data().GetEndTime();
    return true;
}

void TChildView::ViewActivate() {
    if (FDocMgr == nullptr)
        return;
    // The host learns of the document first, so the Update_Actions that SetActiveView triggers
    // sees the new active document together with its view.
    DocHost().SetActiveDoc(FDocMgr);
    FDocMgr->SetActiveView(this);
}

// ---------------------------------------------------------------------------------------------
// Factory and host

void SetViewFactory(TViewFactory* aFactory) {
    GViewFactory = aFactory;
}
TViewFactory* ViewFactory() {
    return GViewFactory;
}

void SetDocHost(TDocHost* aHost) {
    GDocHost = aHost != nullptr ? aHost : &GPlainHost;
}
TDocHost& DocHost() {
    return *GDocHost;
}

std::vector<TRecDocMgr*>& RecDocs() {
    static std::vector<TRecDocMgr*> docs;
    return docs;
}

// ---------------------------------------------------------------------------------------------
// TRecDocMgr

TRecDocMgr::TRecDocMgr(const std::string& aDocName, TRecOpenMode aMode)
    : FData(std::make_unique<TRecFile>(aDocName, aMode)) {
    RecDocs().push_back(this);
}

TRecDocMgr::~TRecDocMgr() {
    // While this is set, FreeIfUnused answers false, so the views freed below cannot delete this
    // document a second time.
    FDestroying = true;
    FFindSet.reset();
    for (TChildView* view : FViews) {
        if (view == nullptr)
            continue;
        // The view must find its slots empty and no document: it must not free us once more.
        DetachView(view);
        view->FDocMgr = nullptr;
        view->FreeView();
    }
    // Leaves the host with no active document pointing at this object.
    if (DocHost().ActiveDoc() == this)
        DocHost().SetActiveDoc(nullptr);
    FData.reset();
    auto& docs = RecDocs();
    docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
}

TChildView* TRecDocMgr::FindView(TChildViewKind aKind) const {
    if (aKind < cvkTrend || aKind >= cvkUnknown)
        return nullptr;
    return FViews[aKind];
}

TChildView* TRecDocMgr::GetView(TChildViewKind aKind) {
    if (aKind < cvkTrend || aKind >= cvkUnknown)
        return nullptr;
    if (FViews[aKind] != nullptr)
        return FViews[aKind];
    TViewFactory* factory = ViewFactory();
    if (factory == nullptr)
        return nullptr;
    TChildView* view = factory->CreateView(aKind, *this);
    if (view == nullptr)
        return nullptr;
    FViews[aKind] = view;
    // A stand-in of another kind keeps the title of its own kind.
    if (view->Kind() == aKind && FDevice != nullptr && DocHost().IsMultiDevice()) {
        const std::string port = FDevice->Parent() != nullptr ? FDevice->Parent()->Name() : std::string();
        // The format is translated before it is filled, so a translation must keep both %s in the
        // same order.
        view->SetCaption(FormatCaption(TranslateText(cViewCaptions[aKind]), port, FDevice->Name()));
    }
    return view;
}

void TRecDocMgr::ShowView(TChildViewKind aKind) {
    TChildView* view = GetView(aKind);
    if (view == nullptr)
        return;
    view->UpdateView();
    view->BringToFront();
}

void TRecDocMgr::SetActiveView(TChildView* aValue) {
    FActiveView = aValue;
    DocHost().Update_Actions();
}

bool TRecDocMgr::GetDialogRange(TDateTime& aX1, TDateTime& aX2, int& aInterval) {
    // Cleared first, so a failure partway leaves the default date-time rather than earlier values.
    aX1 = aX2 = TDateTime();
    try {
        if (FActiveView != nullptr) {
            aInterval = FActiveView->Interval();
            FActiveView->GetSelectRange(aX1, aX2);
            return true;
        }
        aInterval = 1;
        aX1 = FData->GetStartTime();
        aX2 = FData->GetEndTime();
    } catch (const EConvertError&) {
        // An empty or damaged file has no valid times; the dialog shows the default date.
    }
    return false;
}

std::vector<TChildView*> TRecDocMgr::ExistingViews() const {
    std::vector<TChildView*> views;
    for (int kind = cvkTrend; kind < cvkUnknown; ++kind) {
        TChildView* view = FViews[kind];
        if (view != nullptr && std::find(views.begin(), views.end(), view) == views.end())
            views.push_back(view);
    }
    return views;
}

void TRecDocMgr::WriteRow(int aRow, const TDataRow& aData) {
    // Example: a row of 3 values on a file of 5 channels sets channels 0 to 2. Values beyond the
    // channel count reach only the views.
    const int count = std::min(static_cast<int>(aData.size()), FData->ChanCount());
    for (int i = 0; i < count; ++i)
        if (TRecChan* chan = FData->GetRecChan(i))
            chan->SetValue(aData[i]);
    for (TChildView* view : ExistingViews())
        view->WriteRow(aRow, aData);
}

void TRecDocMgr::ExecEvt(int aEvt) {
    // The recorder may be appending rows meanwhile: the header is changed in one step with them.
    if (aEvt == cEvtSampleStarted) {
        FData->ChangeRecInfo([](TRecInfo& aInfo) { aInfo.StartTime = DateTimeToMark(TDateTime::Now()); });
    } else if (aEvt == cEvtDeactivated) {
        try {
            FData->ChangeRecInfo([this](TRecInfo& aInfo) {
                // Without rows there is no last row: the end stays at the start rather than one
                // interval before it.
                const int rows = FData->RowCount();
                aInfo.EndTime = rows > 0 ? DateTimeToMark(FData->RowToTime(rows - 1)) : aInfo.StartTime;
            });
        } catch (const std::exception& e) {
            // A failure to stamp the end is logged, and the views still receive the event.
            LogEvent(cLogEndTimeFailed, "TRecDocMgr", lkError, e.what());
        }
    }
    for (TChildView* view : ExistingViews())
        view->ExecEvt(aEvt);
}

void TRecDocMgr::DetachView(TChildView* aView) {
    for (auto& slot : FViews)
        if (slot == aView)
            slot = nullptr;
    if (FActiveView == aView)
        FActiveView = nullptr;
}

bool TRecDocMgr::FreeIfUnused() {
    // A recorder's document stays open with no views, and a document being destroyed must not be
    // deleted from inside its own destructor.
    if (FDestroying || FDevice != nullptr)
        return false;
    if (std::any_of(FViews.begin(), FViews.end(), [](TChildView* v) { return v != nullptr; }))
        return false;
    // After a true answer the caller must not touch the object; ReleaseDoc cuts its FDocMgr before
    // calling.
    delete this;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Helpers

TRecDocMgr* FindRecDoc(const std::string& aFileName) {
    namespace fs = std::filesystem;
    for (TRecDocMgr* doc : RecDocs()) {
        const std::string& name = doc->Data().FileName();
        std::error_code error;
        // equivalent reports an error when a path does not exist; the text comparison below still
        // matches a document whose file is missing.
        if (fs::equivalent(name, aFileName, error) && !error)
            return doc;
        if (name == aFileName)
            return doc;
    }
    return nullptr;
}

void UpdateAllViews() {
    // A view's refresh may close other views: each one is looked up again before its turn.
    const std::vector<TChildView*> views = LiveViews();
    for (TChildView* view : views)
        if (IsLive(view))
            view->UpdateView();
    if (DocHost().IsMultiDevice())
        DocHost().RefreshDigitView();
}

std::array<TColor, cCurveColorCount>& CurveColors() {
    // Starts as the defaults. LoadCurveColors overwrites it in place, so references already handed
    // out stay valid.
    static std::array<TColor, cCurveColorCount> colors = cDefaultCurveColors;
    return colors;
}

const std::array<TColor, cCurveColorCount>& DefaultCurveColors() {
    return cDefaultCurveColors;
}

void LoadCurveColors() {
    auto& colors = CurveColors();
    // Reset first, so each key missing from ViewSet keeps its default rather than a value loaded
    // earlier.
    colors = cDefaultCurveColors;
    for (int i = 0; i < cCurveColorCount; ++i)
        colors[i] = static_cast<TColor>(
            AppIni().ReadInteger("ViewSet", "Color" + std::to_string(i), static_cast<int>(colors[i])));
}

std::string TotalTimeText(const TRecFile& aFile) {
    const int rows = aFile.RowCount();
    // Multiplied in 64 bits. For example, 3601 rows at interval 1 give 3600 s, "1H0M0S"; 1 row
    // gives 0.
    const int64_t secs = rows > 0 ? int64_t(rows - 1) * aFile.RecInterval() : 0;
    return std::to_string(secs / 3600) + "H" + std::to_string(secs % 3600 / 60) + "M" +
           std::to_string(secs % 60) + "S";
}
