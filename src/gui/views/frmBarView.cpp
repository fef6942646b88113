/*
 * Shows one bar box per channel of the document in a TChanBoxArea, which places the boxes in
 * columns and calls LayoutBars again on each resize. FBars and FChanNum change together: FreeBars
 * empties both, CreateBars refills them and lays the boxes out. Rows arrive through WriteRow,
 * which first drops bars whose channels no longer match the document and recreates bars when there
 * are none. Deactivation frees the bars.
 */
#include "frmBarView.h"

#include "uAppUtils.h"
#include "uRecFile.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int cLogFreeFailed = 29493;
}

TBarView::TBarView(TRecDocMgr* aDocMgr, QWidget* aParent)
    : TChildViewForm(aDocMgr, N_("Bar View"), aParent), FStyle(std::make_unique<TChanBoxStyle>()) {
    FKind = cvkChBar;
    SetViewNames("TBarView", "BarView");
    setObjectName("BarView");
    resize(800, 600);
    FScrollBox = new TChanBoxArea(cPitch, cDefHeight, this);
    FScrollBox->SetOnResized([this] { LayoutBars(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FScrollBox);
}

void TBarView::CreateBars(int aCount) {
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr)
        return;
    const TRecFile& data = doc->Data();
    const TColor back = doc->Device() != nullptr ? doc->Device()->BackColor() : clSilver;
    // Capped at the channel count and never below zero, so a request for 12 bars on a 4-channel
    // file makes 4.
    aCount = std::min(aCount, data.ChanCount());
    FChanNum = std::max(aCount, 0);
    for (int i = 0; i < FChanNum; ++i) {
        auto* bar = new TChanBarBox(FScrollBox->Container());
        bar->setObjectName(QString("Bar%1").arg(i));
        bar->SetStyle(FStyle.get());
        bar->SetChan(data.GetRecChan(i));
        bar->SetBackColor(back);
        bar->show();
        FBars.push_back(bar);
    }
    LayoutBars();
    update();
}

void TBarView::LayoutBars() {
    FScrollBox->Layout(std::vector<TChanBox*>(FBars.begin(), FBars.end()));
}

void TBarView::FreeBars() {
    std::vector<TChanBarBox*> bars;
    // Swapped out first so FBars is already empty while each bar is deleted; a failing delete is
    // logged and the loop goes on with the remaining bars.
    bars.swap(FBars);
    FChanNum = 0;
    for (TChanBarBox* bar : bars) {
        try {
            delete bar;
        } catch (const std::exception& e) {
            LogMsg(cLogFreeFailed, e.what(), lkError);
        }
    }
}

void TBarView::UpdateView() {
    FreeBars();
    if (TRecDocMgr* doc = DocMgr())
        CreateBars(doc->Data().ChanCount());
}

bool TBarView::BarsOnChannels() const {
    const TRecDocMgr* doc = DocMgr();
    // More bars than channels means the file now has fewer channels than the bars were made for.
    if (doc == nullptr || int(FBars.size()) > doc->Data().ChanCount())
        return false;
    for (size_t i = 0; i < FBars.size(); ++i)
        if (FBars[i]->Chan() != doc->Data().GetRecChan(int(i)))
            return false;
    return true;
}

void TBarView::WriteRow(int aRow, const TDataRow& aData) {
    // Bars made before the recorder started anew stand on the channels of that time, which the new
    // recording has replaced: they go, and the row makes new ones.
    if (!FBars.empty() && !BarsOnChannels())
        FreeBars();
    if (FBars.empty() && aRow > 0 && DocMgr() != nullptr)
        CreateBars(DocMgr()->Data().ChanCount());
    // Values beyond either the bars or the row are dropped: a 6-value row on 4 bars fills 4 bars,
    // and a 3-value row leaves the fourth unchanged.
    const size_t count = std::min(FBars.size(), aData.size());
    for (size_t i = 0; i < count; ++i)
        FBars[i]->SetValue(aData[i]);
}

void TBarView::ExecEvt(int aEvt) {
    if (aEvt == cEvtDeactivated)
        FreeBars();
}
