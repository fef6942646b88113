// The file information dialog: what it shows, the walk over the channels with the edits kept in
// private copies, OK writing the unit name and every channel record into the history file and
// refreshing the views, Cancel leaving the file alone, and the empty file.
#include "DataToolsTestKit.h"
#include "frmFileInfo.h"
#include "uDataTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QtTest>

#include <cstring>

namespace {

// A view that counts its refreshes.
class TCountingView : public TChildView {
public:
    using TChildView::TChildView;
    // Each call to UpdateView only bumps the counter, so the OK test can check that accepting the
    // dialog refreshes this view exactly once.
    void UpdateView() override { ++Updates; }
    int Updates = 0;
};

// The channel record of channel aIdx as the file on disk holds it.
TChanInfo ChanOnDisk(const std::string& aFileName, int aIdx) {
    // Reads the file again on every call, so the record comes from what OK wrote to disk and not
    // from the document's copy in memory; sizeof TChanInfo bytes are copied from
    // ChanInfoOffset(aIdx).
    const std::string bytes = FileBytes(aFileName);
    TChanInfo info{};
    std::memcpy(&info, bytes.data() + ChanInfoOffset(aIdx), sizeof info);
    return info;
}

// The unit record sits at the very start of the file, at offset 0.
TUnitInfo UnitOnDisk(const std::string& aFileName) {
    const std::string bytes = FileBytes(aFileName);
    TUnitInfo info{};
    std::memcpy(&info, bytes.data(), sizeof info);
    return info;
}

// Looks up the dialog's widgets by object name; every test here expects each named widget to exist
// and dereferences the result at once.
struct TInfoForm {
    TFileInfo& Dlg;
    QLineEdit* Edit(const char* aName) const { return Dlg.findChild<QLineEdit*>(aName); }
    QString Text(const char* aName) const { return Edit(aName)->text(); }
    QComboBox* Combo(const char* aName) const { return Dlg.findChild<QComboBox*>(aName); }
    QString Title() const { return Dlg.findChild<QGroupBox*>("ChanGroup")->title(); }
    void Click(const char* aName) const { Dlg.findChild<QPushButton*>(aName)->click(); }
};

// Low and Range hold one entry per channel. The first channel's low of -125 and range of 1000
// appear in the dialog as "-12.5" and "100" (Edit65, Edit68).
TTestFileLayout ThreeChannels() {
    TTestFileLayout layout;
    layout.Chans = 3;
    layout.Low = {-125, 0, 5};
    layout.Range = {1000, 1, 15};
    return layout;
}

} // namespace

class TestFileInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ShowsTheHeadersAndTheChannel();
    void WalksTheChannelsKeepingTheEdits();
    void OkWritesEveryRecordAndRefreshesTheViews();
    void CancelLeavesTheFileAlone();
    void AnEmptyFileIsRefused();
};

// The channel record is changed before SetActiveDoc, so the dialog, which is built without
// arguments, reads the changed record from the active document.
void TestFileInfo::ShowsTheHeadersAndTheChannel() {
    TDataToolEnv env;
    TTestFileLayout layout = ThreeChannels();
    TRecDocMgr* doc = env.NewLayoutDoc(layout, [](int, int) -> uint16_t { return 0; });
    TChanInfo c = doc->Data().GetRecChan(0)->Info();
    // Edit10 shows this as four hex digits: "0x001a".
    c.SType = 0x1a;
    // Edit71, Edit74, Edit77 and Edit80 show these as 2, 3, 1, 4, so the dialog lists the alarms
    // in the order L, H, LL, HH.
    c.AlmLL = 1, c.AlmL = 2, c.AlmH = 3, c.AlmHH = 4;
    // The record stores the dead bands LL, L, H, HH; the dialog shows L, H, LL, HH.
    c.AlmDBandLL = 15, c.AlmDBandL = 25, c.AlmDBandH = 35, c.AlmDBandHH = 45;
    // A point of 1 gives one decimal, so 15, 25, 35, 45 show as 1.5, 2.5, 3.5, 4.5. Edit3, Edit5,
    // Edit4 and Edit6 then read 2.5, 3.5, 1.5, 4.5, which is the L, H, LL, HH order.
    c.AlmDBandLL_point = c.AlmDBandL_point = c.AlmDBandH_point = c.AlmDBandHH_point = 1;
    // Axis 2 is shown as "Ruler2" in cVertAxis, and LineX 8 as "8" in ComboBox195.
    c.Axis = 2;
    c.LineX = 8;
    doc->Data().SetChanInfo(0, c);
    DocHost().SetActiveDoc(doc);

    TFileInfo dlg;
    TInfoForm f{dlg};
    QCOMPARE(dlg.windowTitle(), QString("Set file info"));
    QCOMPARE(f.Text("Edit101"), QStr(env.Path("layout.NHD")));
    QCOMPARE(f.Text("Edit7"), QString("KRO"));
    QCOMPARE(f.Text("Edit89"), QString("Vantel-S10"));
    QCOMPARE(f.Text("Edit8"), QString("0x0000"));
    QCOMPARE(f.Text("Edit9"), QString("3"));
    QCOMPARE(f.Text("Edit2"), QStr(doc->Data().RecordRange()));
    QCOMPARE(f.Text("Edit1"), QString("10s"));
    QCOMPARE(f.Title(), QString("Channel 1 info"));
    QCOMPARE(f.Text("Edit59"), QString("CH1"));
    QCOMPARE(f.Text("Edit11"), QString("mV"));
    QCOMPARE(f.Text("Edit10"), QString("0x001a"));
    QCOMPARE(f.Combo("cVertAxis")->currentText(), QString("Ruler2"));
    QCOMPARE(f.Combo("ComboBox195")->currentText(), QString("8"));
    const QStringList shown = {f.Text("Edit65"), f.Text("Edit68"), f.Text("Edit71"), f.Text("Edit74"),
                               f.Text("Edit77"), f.Text("Edit80"), f.Text("Edit3"),  f.Text("Edit5"),
                               f.Text("Edit4"),  f.Text("Edit6")};
    QCOMPARE(shown, (QStringList{"-12.5", "100", "2", "3", "1", "4", "2.5", "3.5", "1.5", "4.5"}));
    for (const char* readOnly :
         {"Edit101", "Edit7", "Edit8", "Edit9", "Edit2", "Edit1", "Edit10", "Edit65", "Edit3"})
        QVERIFY2(f.Edit(readOnly)->isReadOnly(), readOnly);
    for (const char* editable : {"Edit59", "Edit11", "Edit89"})
        QVERIFY2(!f.Edit(editable)->isReadOnly(), editable);
}

// The index wraps both ways: Next from 0 gives 1, Prev from 0 gives the last index (2), and three
// Nexts over 3 channels come back to 0. A single channel stays at 0 whatever is pressed.
void TestFileInfo::WalksTheChannelsKeepingTheEdits() {
    TDataToolEnv env;
    struct TCase {
        int Chans;
        std::vector<const char*> Steps; // "Next" or "Prev"
        int Shown;                      // channel index shown at the end
    } cases[] = {
        {3, {"NextButton"}, 1},
        {3, {"PrevButton"}, 2},
        {3, {"NextButton", "NextButton", "NextButton"}, 0},
        {1, {"NextButton"}, 0},
        {1, {"PrevButton", "PrevButton"}, 0},
    };
    for (const TCase& c : cases) {
        TTestFileLayout layout = ThreeChannels();
        layout.Chans = c.Chans;
        TRecDocMgr* doc = env.NewLayoutDoc(
            layout, [](int, int) -> uint16_t { return 0; }, "walk" + std::to_string(c.Chans) + ".NHD");
        const std::string before = FileBytes(doc->Data().FileName());
        // The document is passed in directly, so no active document is needed here.
        TFileInfo dlg(nullptr, doc);
        TInfoForm f{dlg};
        f.Edit("Edit59")->setText("Renamed");
        for (const char* step : c.Steps)
            f.Click(step);
        QCOMPARE(dlg.ChanIndex(), c.Shown);
        QCOMPARE(f.Title(), QString("Channel %1 info").arg(c.Shown + 1));
        QCOMPARE(f.Text("Edit59"), c.Shown == 0 ? QString("Renamed") : QString("CH%1").arg(c.Shown + 1));
        // The edits live in the copy until OK.
        QCOMPARE(dlg.ChanCopy(0)->ChName(), std::string("Renamed"));
        QCOMPARE(doc->Data().GetRecChan(0)->ChName(), std::string("CH1"));
        // Walking writes nothing: the file's bytes are the same as before the dialog opened.
        QVERIFY(FileBytes(doc->Data().FileName()) == before);
        // The document is deleted at the end of each case because the first three cases reuse the
        // name "walk3.NHD", and the next case writes that file again.
        delete doc;
    }
}

void TestFileInfo::OkWritesEveryRecordAndRefreshesTheViews() {
    TDataToolEnv env;
    TTestFileLayout layout = ThreeChannels();
    TRecDocMgr* doc = env.NewLayoutDoc(layout, [](int aRow, int) -> uint16_t { return uint16_t(aRow); });
    // A width that the list does not offer.
    TChanInfo odd = doc->Data().GetRecChan(2)->Info();
    odd.LineX = 3;
    doc->Data().SetChanInfo(2, odd);
    auto* view = new TCountingView(doc);
    DocHost().SetActiveDoc(doc);
    const std::string name = doc->Data().FileName();
    // The rows start at DataOffset(3) for three channels; everything from there on must come
    // through OK unchanged.
    const std::string rowsBefore = FileBytes(name).substr(size_t(DataOffset(3)));

    TFileInfo dlg;
    TInfoForm f{dlg};
    f.Edit("Edit89")->setText("Boiler 7");
    // 20 characters of two bytes each: the record keeps the first 32 bytes.
    f.Edit("Edit59")->setText(QString(20, QChar(0x6E29)));
    f.Edit("Edit11")->setText("°C");
    f.Combo("cVertAxis")->setCurrentIndex(3);
    // Unchecking this box becomes Display 0 on disk and Visible() false on the document's channel.
    dlg.findChild<QCheckBox*>("CheckBox55")->setChecked(false);
    f.Combo("ComboBox195")->setCurrentText("4");
    dlg.SetLineColor(0x00123456);
    // Two Nexts move to channel 2; channel 0's edits stay in their copy until OK writes every
    // record.
    f.Click("NextButton");
    f.Click("NextButton");
    QCOMPARE(f.Combo("ComboBox195")->currentIndex(), -1); // 3 is not in the list
    f.Edit("Edit11")->setText("bar");
    f.Click("OkButton");

    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(env.Tools.Messages.empty());
    QCOMPARE(FixedToStr(UnitOnDisk(name).UnitName), std::string("Boiler 7"));
    QCOMPARE(doc->Data().GetDeviceName(), std::string("Boiler 7"));
    const TChanInfo c0 = ChanOnDisk(name, 0);
    // 20 characters of two bytes each make 40 bytes; the record keeps 32, so 16 characters come
    // back.
    QCOMPARE(FixedToStr(c0.ChanName), StdStr(QString(16, QChar(0x6E29))));
    QCOMPARE(FixedToStr(c0.UnitName), std::string("°C"));
    QCOMPARE(int(c0.Axis), 3);
    QCOMPARE(int(c0.Display), 0);
    QCOMPARE(int(c0.LineX), 4);
    QCOMPARE(c0.LineColor, 0x00123456u);
    // Channel 1 was never edited, and its record still holds its default name.
    QCOMPARE(FixedToStr(ChanOnDisk(name, 1).ChanName), std::string("CH2"));
    const TChanInfo c2 = ChanOnDisk(name, 2);
    QCOMPARE(FixedToStr(c2.UnitName), std::string("bar"));
    QCOMPARE(int(c2.LineX), 3); // kept
    // The document's own channels follow, the rows are untouched, every view has refreshed.
    QCOMPARE(doc->Data().GetRecChan(0)->Axis(), 3);
    QVERIFY(!doc->Data().GetRecChan(0)->Visible());
    QCOMPARE(doc->Data().GetRecChan(2)->ChUnit(), std::string("bar"));
    QVERIFY(FileBytes(name).substr(size_t(DataOffset(3))) == rowsBefore);
    // Exactly one refresh, not one per written record.
    QCOMPARE(view->Updates, 1);
    delete view;
}

void TestFileInfo::CancelLeavesTheFileAlone() {
    TDataToolEnv env;
    TRecDocMgr* doc = env.NewLayoutDoc(ThreeChannels(), [](int, int) -> uint16_t { return 7; });
    DocHost().SetActiveDoc(doc);
    const std::string before = FileBytes(doc->Data().FileName());
    TFileInfo dlg;
    TInfoForm f{dlg};
    f.Edit("Edit89")->setText("Other");
    f.Edit("Edit59")->setText("Other");
    // Next moves the channel 0 edit into the copy first, so Cancel has to discard edits that are
    // already in the copy, not only the ones still in the fields.
    f.Click("NextButton");
    f.Click("CancelButton");
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(FileBytes(doc->Data().FileName()) == before);
    QCOMPARE(doc->Data().GetRecChan(0)->ChName(), std::string("CH1"));
}

void TestFileInfo::AnEmptyFileIsRefused() {
    TDataToolEnv env;
    TTestFileLayout layout;
    layout.Rows = 0;
    TRecDocMgr* doc = env.NewLayoutDoc(layout, [](int, int) -> uint16_t { return 0; });
    DocHost().SetActiveDoc(doc);
    // ShowFileInfo refuses the empty file, shows its message and returns Rejected.
    QCOMPARE(ShowFileInfo(), int(QDialog::Rejected));
    QCOMPARE(env.Tools.Texts(), QStringList{"Empty data file!"});
    // The dialog itself, when shown on such a file, says so and closes.
    env.Tools.Messages.clear();
    TFileInfo dlg;
    QTimer::singleShot(2000, &dlg, &QDialog::accept); // a safety net, never reached when it works
    // exec ends on its own with Rejected; if it were accepted, the safety timer above would have
    // fired.
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(env.Tools.Texts(), QStringList{"Empty data file!"});
    QCOMPARE(env.Tools.Messages[0].Caption, QString("Set file info"));
}

QTEST_MAIN(TestFileInfo)
#include "test_fileinfo.moc"
