// TDigitView ("Digit View"): every channel of every sampling recorder of multi-device mode as a
// digit box, ordered by port, recorder and channel. One window for the whole device tree: the main
// window makes it when acquisition starts (it is then the tree's ChList) and frees it when
// acquisition stops. A recorder that starts sampling announces itself (device event 68) and gets its
// boxes; each box follows its channel's live value by itself.
//
// Closing the window only hides it, out of the work space; "Digit View" brings it back there,
// maximised.
#pragma once

#include "uChanBox.h"
#include "uKroDevice.h"

#include <QWidget>

#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

class TDigitView : public QWidget, public TDeviceEventSink {
    Q_OBJECT
public:
    // Columns 298 px apart, boxes 153 px high unless the rows fill more of the window.
    static constexpr int cPitch = 298;
    static constexpr int cDefHeight = 153;

    explicit TDigitView(QWidget* aParent = nullptr);

    // The boxes of aDoc's channels (the real-time document of a recorder of the tree), each in its
    // place by port, recorder and channel; boxes the document had already are replaced.
    void AddDevBoxes(TRecDocMgr* aDoc);
    // Device name, channel name and unit, and back colour of every box afresh.
    void UpdateView();
    void LayoutBoxes();

    // 68: the recorder has started sampling; 51: refresh. Other kinds change nothing.
    void DeviceEvent(TKroDevice& aDev, int aKind, int aValue, const std::string& aText) override;

    // Shows the view as a child window of aArea, maximised.
    void AddToArea(QMdiArea* aArea);
    // "Digit View": a child window of aArea again (after the user closed it), maximised, in front.
    void ShowInArea(QMdiArea* aArea);
    QMdiSubWindow* SubWindow() const { return FSub; }
    // Frees the view with its window.
    void FreeWindow();

    const std::vector<TChanValBox*>& Boxes() const { return FBoxes; }
    // The boxes' height, which is also the step of a wheel turn.
    int BoxH() const { return FBoxH; }
    TChanBoxArea* ScrollBox() const { return FScrollBox; }

protected:
    bool event(QEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    // Boxes whose document has gone (its recorder was freed) go too: their channels are gone.
    void DropDeadBoxes();
    void RemoveBoxes(const TRecDocMgr* aDoc);

    std::unique_ptr<TChanBoxStyle> FStyle;
    std::vector<TChanValBox*> FBoxes;
    int FBoxH = cDefHeight;
    TChanBoxArea* FScrollBox;
    QMdiSubWindow* FSub = nullptr;
    bool FFreeing = false;
};
