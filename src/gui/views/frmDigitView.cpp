/*
 * Collects the channels of every recording device into one window of value boxes, kept in FBoxes
 * in the order of their sort id (port index, device index, channel index). Device events drive it:
 * a sampling event adds or replaces that device's boxes, a refresh re-reads names, units and
 * colours. Before either, boxes whose document is no longer among RecDocs are deleted. The window
 * lives in its own sub-window; a close by the user only hides it, while FreeWindow sets FFreeing
 * so that close goes through.
 */
#include "frmDigitView.h"

#include "uAppUtils.h"
#include "uGuiText.h"
#include "uKroEvents.h"
#include "uRecFile.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

TDigitView::TDigitView(QWidget* aParent) : QWidget(aParent), FStyle(std::make_unique<TChanBoxStyle>()) {
    setObjectName("DigitView");
    setWindowTitle(Tr("Digit View"));
    resize(900, 600);
    FScrollBox = new TChanBoxArea(cPitch, cDefHeight, this);
    FScrollBox->SetOnResized([this] { LayoutBoxes(); });
    // Wheel events on the viewport are filtered so that one notch scrolls by one box height
    // (FBoxH).
    FScrollBox->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FScrollBox);
}

void TDigitView::DeviceEvent(TKroDevice& aDev, int aKind, int, const std::string&) {
    if (aKind == deSampling && aDev.RealDoc() != nullptr)
        AddDevBoxes(aDev.RealDoc());
    else if (aKind == deRefresh)
        UpdateView();
}

void TDigitView::DropDeadBoxes() {
    const std::vector<TRecDocMgr*>& docs = RecDocs();
    // A box is dead when its document is no longer listed in RecDocs.
    const auto dead = [&docs](const TChanValBox* aBox) {
        return std::find(docs.begin(), docs.end(), aBox->Doc()) == docs.end();
    };
    // stable_partition keeps the living boxes in their order, so FBoxes stays sorted, and moves
    // the dead ones to the tail, where they are deleted and erased.
    const auto first =
        std::stable_partition(FBoxes.begin(), FBoxes.end(), [&](auto* aBox) { return !dead(aBox); });
    for (auto it = first; it != FBoxes.end(); ++it)
        delete *it;
    FBoxes.erase(first, FBoxes.end());
}

void TDigitView::RemoveBoxes(const TRecDocMgr* aDoc) {
    const auto first = std::stable_partition(FBoxes.begin(), FBoxes.end(),
                                             [aDoc](auto* aBox) { return aBox->Doc() != aDoc; });
    for (auto it = first; it != FBoxes.end(); ++it)
        delete *it;
    FBoxes.erase(first, FBoxes.end());
}

void TDigitView::AddDevBoxes(TRecDocMgr* aDoc) {
    DropDeadBoxes();
    // Removing the device's own boxes first makes a repeated sampling event replace them rather
    // than add a second set.
    RemoveBoxes(aDoc);
    const TRecDevice* dev = aDoc->Device();
    const TRecNode* port = dev != nullptr ? dev->Parent() : nullptr;
    // Without a port or device the index is 0.
    const int p = port != nullptr ? port->GetIndex() : 0;
    const int q = dev != nullptr ? dev->GetIndex() : 0;
    const TRecFile& data = aDoc->Data();
    for (int c = 0; c < data.ChanCount(); ++c) {
        auto* box = new TChanValBox(FScrollBox->Container());
        box->setObjectName(QString("Box_%1_%2_%3").arg(p).arg(q).arg(c));
        box->SetStyle(FStyle.get());
        box->SetDoc(aDoc);
        box->SetChan(data.GetRecChan(c));
        box->SetTexts(cbiDevice, dev != nullptr ? QStr(dev->Name()) : QString());
        box->SetBackColor(dev != nullptr ? dev->BackColor() : clSilver);
        box->SetSortId({p, q, c});
        // Before the first box whose place is the same or later.
        const auto at = std::find_if(FBoxes.begin(), FBoxes.end(), [box](const TChanValBox* aOther) {
            return aOther->SortId() >= box->SortId();
        });
        FBoxes.insert(at, box);
        box->show();
    }
    LayoutBoxes();
    update();
}

void TDigitView::UpdateView() {
    DropDeadBoxes();
    for (TChanValBox* box : FBoxes) {
        // After DropDeadBoxes every remaining box has a listed document, so Doc() is used without
        // a null check.
        const TRecDevice* dev = box->Doc()->Device();
        box->SetTexts(cbiDevice, dev != nullptr ? QStr(dev->Name()) : QString());
        if (const TRecChan* chan = box->Chan()) {
            box->SetTexts(cbiName, QStr(chan->ChName()));
            box->SetTexts(cbiUnit, QStr(chan->ChUnit()));
        }
        box->SetBackColor(dev != nullptr ? dev->BackColor() : clSilver);
    }
}

void TDigitView::LayoutBoxes() {
    if (FBoxes.empty())
        return;
    const TBoxGrid grid = FScrollBox->Layout(std::vector<TChanBox*>(FBoxes.begin(), FBoxes.end()));
    // At least 1, so a wheel notch always moves the scroll bar.
    FBoxH = std::max(grid.Height, 1);
}

// ---- the window in the work space ----

void TDigitView::AddToArea(QMdiArea* aArea) {
    FSub = aArea->addSubWindow(this);
    // Filtered so the sub-window's Close event can be caught and turned into hiding.
    FSub->installEventFilter(this);
    FSub->showMaximized();
}

void TDigitView::ShowInArea(QMdiArea* aArea) {
    if (FSub == nullptr)
        return AddToArea(aArea);
    // A sub-window closed by the user was removed from the area, so it is added back before it is
    // shown.
    if (FSub->mdiArea() == nullptr)
        aArea->addSubWindow(FSub);
    FSub->showMaximized();
    aArea->setActiveSubWindow(FSub);
    FSub->raise();
}

void TDigitView::FreeWindow() {
    // With FFreeing set, the event filter no longer turns a Close into hiding.
    FFreeing = true;
    if (FSub != nullptr)
        delete FSub; // with the view inside
    else
        delete this;
}

bool TDigitView::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == FSub && aEvent->type() == QEvent::Close && !FFreeing) {
        // Closed by the user: out of the work space and hidden, boxes and all, until "Digit View".
        aEvent->ignore();
        FSub->showMinimized();
        if (QMdiArea* area = FSub->mdiArea())
            area->removeSubWindow(FSub);
        FSub->hide();
        return true;
    }
    if (aWatched == FScrollBox->viewport() && aEvent->type() == QEvent::Wheel) {
        QScrollBar* bar = FScrollBox->verticalScrollBar();
        if (bar->isVisible()) {
            const int delta = static_cast<QWheelEvent*>(aEvent)->angleDelta().y();
            // A notch up moves up by one box height: with FBoxH 120, the value goes from 300 to
            // 180.
            if (delta != 0)
                bar->setValue(bar->value() + (delta > 0 ? -FBoxH : FBoxH));
            aEvent->accept();
            return true;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

bool TDigitView::event(QEvent* aEvent) {
    if (aEvent->type() == WM_LANG_CHANGED) {
        setWindowTitle(Tr("Digit View"));
        UpdateView();
        return true;
    }
    return QWidget::event(aEvent);
}
