// TBarView ("Bar View"): every channel of a recorder's real-time document as a bar box, in as many
// columns as the window fits. A child view of that document: it is filled when it is shown
// (UpdateView) or by the first recorded row after row 0, follows each recorded row, and empties
// when the recorder stops, so a stopped recorder's bar view shows no boxes until it is updated.
#pragma once

#include "frmChildView.h"
#include "uChanBox.h"

#include <memory>
#include <vector>

class TBarView : public TChildViewForm {
    Q_OBJECT
public:
    // Columns 196 px apart, boxes 294 px high unless the rows fill more of the window.
    static constexpr int cPitch = 196;
    static constexpr int cDefHeight = 294;

    explicit TBarView(TRecDocMgr* aDocMgr, QWidget* aParent = nullptr);

    // The boxes anew, one per channel of the document.
    void UpdateView() override;
    // Each bar receives its channel's value (the boxes are made first when there are none and the
    // row is not the first).
    void WriteRow(int aRow, const TDataRow& aData) override;
    // 69, the recorder has stopped: no boxes.
    void ExecEvt(int aEvt) override;

    // aCount boxes on the document's first aCount channels, on the back colour of its recorder.
    void CreateBars(int aCount);
    void LayoutBars();

    int ChanNum() const { return FChanNum; }
    const std::vector<TChanBarBox*>& Bars() const { return FBars; }
    TChanBoxArea* ScrollBox() const { return FScrollBox; }

private:
    void FreeBars();
    // Every bar still shows the document's channel of its position.
    bool BarsOnChannels() const;

    int FChanNum = 0;
    std::unique_ptr<TChanBoxStyle> FStyle;
    std::vector<TChanBarBox*> FBars;
    TChanBoxArea* FScrollBox;
};
