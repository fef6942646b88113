// The channel settings: boxes from the channels' visibility, Show All / Hide All, and only OK
// changing the channels and refreshing every view.
#include "ViewTestKit.h"
#include "frmChanSet.h"
#include "uPickers.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Counts its refreshes.
class TProbeView : public TChildView {
public:
    using TChildView::TChildView;
    // Each refresh only bumps the counter, so a test can see whether the dialog refreshed this
    // view and how many times, with nothing drawn.
    void UpdateView() override { ++Updates; }
    int Updates = 0;
};

// Reads the Visible flag of channels 0 up to ChanCount()-1 of the document's data. This is the
// real state that the dialog's boxes and its OK button are checked against.
std::vector<bool> Visibility(TRecDocMgr* aDoc) {
    std::vector<bool> visible;
    for (int i = 0; i < aDoc->Data().ChanCount(); ++i)
        visible.push_back(aDoc->Data().GetRecChan(i)->Visible());
    return visible;
}

// One entry per top-level row of the property grid, from the check state of column 0. Only
// Qt::Checked counts as true, so a partly checked box reads as false.
std::vector<bool> Boxes(TChanSet& aDlg) {
    std::vector<bool> checked;
    for (int i = 0; i < aDlg.PropGrid()->topLevelItemCount(); ++i)
        checked.push_back(aDlg.PropGrid()->topLevelItem(i)->checkState(0) == Qt::Checked);
    return checked;
}

} // namespace

class TestChanSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ListsEveryChannelWithItsVisibility();
    void OnlyOkChangesTheChannelsAndRefreshesTheViews();
    void PickersGiveWholeSeconds();
};

void TestChanSet::ListsEveryChannelWithItsVisibility() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(10, 4);
    doc->Data().GetRecChan(1)->SetVisible(false);
    // The document is made active before the dialog is built, and the test expects the boxes to
    // come from that active document.
    DocHost().SetActiveDoc(doc);
    TChanSet dlg;
    QCOMPARE(dlg.windowTitle(), QString("Channel Hide"));
    // Channel 1 was hidden above, so only the second box is unchecked.
    QCOMPARE(Boxes(dlg), (std::vector<bool>{true, false, true, true}));
    QCOMPARE(dlg.PropGrid()->topLevelItem(2)->text(1), QString::fromUtf8("通道3"));

    // A new dialog built after all four channels are hidden must show four unchecked boxes. The
    // boxes follow the channels' state when the dialog is built.
    for (int i = 0; i < 4; ++i)
        doc->Data().GetRecChan(i)->SetVisible(false);
    TChanSet allHidden;
    QCOMPARE(Boxes(allHidden), (std::vector<bool>(4, false)));
}

void TestChanSet::OnlyOkChangesTheChannelsAndRefreshesTheViews() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(10, 4);
    TRecDocMgr* other = env.NewDoc(10, 2, "other.NHD");
    doc->Data().GetRecChan(1)->SetVisible(false);
    // The second probe watches another document, which the dialog is never asked to change. It
    // shows whether the refresh on OK reaches views beyond the active document.
    auto* probe = new TProbeView(doc);
    auto* otherProbe = new TProbeView(other);
    DocHost().SetActiveDoc(doc);

    {
        TChanSet dlg;
        dlg.findChild<QPushButton*>("ShowAllButton")->click();
        QCOMPARE(Boxes(dlg), (std::vector<bool>(4, true)));
        // Cancel after Show All must leave channel 1 hidden and refresh nothing.
        dlg.findChild<QPushButton*>("CancelButton")->click();
        QCOMPARE(Visibility(doc), (std::vector<bool>{true, false, true, true}));
        QCOMPARE(probe->Updates, 0);
    }
    {
        TChanSet dlg;
        dlg.findChild<QPushButton*>("HideAllButton")->click();
        // Hide All only changes the boxes; the channels keep their state until OK.
        QCOMPARE(Visibility(doc), (std::vector<bool>{true, false, true, true})); // not yet
        // Checking the last box again makes OK write a mixed state, so the result is not simply
        // "all hidden".
        dlg.PropGrid()->topLevelItem(3)->setCheckState(0, Qt::Checked);
        dlg.findChild<QPushButton*>("OkButton")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Visibility(doc), (std::vector<bool>{false, false, false, true}));
        QCOMPARE(probe->Updates, 1);
        // The other document's view also gets exactly one refresh, though none of its channels
        // changed.
        QCOMPARE(otherProbe->Updates, 1); // every view of the station
    }
    // The probes are deleted here by the test itself.
    delete probe;
    delete otherProbe;
}

void TestChanSet::PickersGiveWholeSeconds() {
    QDateEdit date;
    QTimeEdit time;
    date.setDate(QDate(2021, 1, 19));
    time.setTime(QTime(12, 34, 56, 789));
    // The 789 ms of the picker's time are dropped, so the result is 12:34:56 with zero
    // milliseconds.
    QCOMPARE(PickerDateTime(&date, &time), TDateTime::Encode(2021, 1, 19, 12, 34, 56, 0));
    // 2020-02-29 is a leap day, and writing it must split back into the same date and time in the
    // two pickers.
    SetPickerDateTime(&date, &time, TDateTime::Encode(2020, 2, 29, 23, 59, 58));
    QCOMPARE(date.date(), QDate(2020, 2, 29));
    QCOMPARE(time.time(), QTime(23, 59, 58));
}

QTEST_MAIN(TestChanSet)
#include "test_chanset.moc"
