/*
 * Tests the device tree of ports and devices. The tests cover node naming and lookup, state
 * notices and colours, the calls a tree sends to its window, opening and closing ports, saving and
 * loading the XML file, and the text helpers for attributes. The DevTree fixture starts the
 * application in a temporary folder set to English and registers TTestPort and TTestDevice. It
 * also installs a TCapture that collects message boxes and log lines. TRecordingView turns
 * observer calls into text, and GNodeEvents records when test nodes are switched or freed, so the
 * tests can check the order of these calls.
 */
#include "DevTreeText.h"
#include "TempFolder.h"
#include "uAppUtils.h"
#include "uDevTree.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <cmath>
#include <locale>
#include <mutex>
#include <thread>

namespace {

// Message boxes and log lines of the run, as the user and the event view would see them.
class TCapture : public TWindowHooks {
public:
    // One log line, field by field, as the log receiver gets it.
    struct TLine {
        int Id;
        std::string Ident;
        TLogKind Kind;
        std::string Msg;
    };

    // Installs itself both as the window hooks and as the log receiver. The lines are kept under a
    // mutex because a device logs from whatever thread changes its state, such as the linker
    // thread in the notice test.
    TCapture() {
        SetWindowHooks(this);
        SetLogReceiver([this](int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg) {
            std::lock_guard<std::mutex> lock(FLock);
            FLines.push_back({aId, aIdent, aKind, aMsg});
        });
    }
    // Removes the receiver and the hooks in the reverse order of the constructor, so nothing calls
    // into the capture once it is gone.
    ~TCapture() override {
        SetLogReceiver({});
        SetWindowHooks(nullptr);
    }

    // Keeps the text and answers idOK, as if the user had confirmed every box.
    int ShowMsg(void*, const std::string& aText, unsigned) override {
        Messages.push_back(aText);
        return idOK;
    }
    // Both dialogs answer as cancelled and leave the output string as it was.
    bool SelectFolder(void*, const std::string&, const std::string&, std::string&) override { return false; }
    bool InputText(const std::string&, const std::string&, std::string&) override { return false; }

    // Returns a copy made under the lock, so a test can walk it while another thread keeps
    // logging.
    std::vector<TLine> Lines() {
        std::lock_guard<std::mutex> lock(FLock);
        return FLines;
    }
    void ClearLines() {
        std::lock_guard<std::mutex> lock(FLock);
        FLines.clear();
    }

    // Texts of the message boxes, in the order they were shown.
    std::vector<std::string> Messages;

private:
    std::mutex FLock;
    std::vector<TLine> FLines;
};

// The calls a device tree window receives, as "call node" texts.
class TRecordingView : public TDevTreeObserver {
public:
    // Records the parent and the index at which the new node will appear. The tree itself prints
    // as "tree" through NameOf.
    void NodeAdding(TRecNode* aParent, int aIndex) override {
        Record("adding " + NameOf(aParent) + ":" + std::to_string(aIndex));
    }
    void NodeAdded(TRecNode* aNode) override {
        // Includes the child count, so a port loaded together with its devices shows up as one
        // call, for example "added P1 with 2".
        Record("added " + NameOf(aNode) + " with " + std::to_string(aNode->Count()));
    }
    void NodeRemoving(TRecNode* aNode) override { Record("removing " + NameOf(aNode)); }
    void NodeRemoved(TRecNode* aParent, int aIndex) override {
        Record("removed " + NameOf(aParent) + ":" + std::to_string(aIndex));
    }
    void NodeChanged(TRecNode* aNode) override { Record("changed " + NameOf(aNode)); }
    // Also stores the id of the calling thread. Notice() is read inside the lock, so the recorded
    // text is the notice as it stood during the call.
    void NoticeChanged(TRecNode* aNode) override {
        std::lock_guard<std::mutex> lock(FLock);
        NoticeThreads.push_back(std::this_thread::get_id());
        Calls.push_back("notice " + NameOf(aNode) + " " + aNode->Notice());
    }
    void ExpandNode(TRecNode* aNode, bool aExpand) override {
        Record(std::string(aExpand ? "expand " : "collapse ") + NameOf(aNode));
    }
    void ExpandAll(bool aExpand) override { Record(aExpand ? "expand all" : "collapse all"); }

    // Leaves out the "notice " entries, which arrive on every state change, so a test can compare
    // only the adds, removes, changes and expands. rfind with position 0 is a prefix test.
    std::vector<std::string> Structural() const {
        std::vector<std::string> calls;
        for (const auto& c : Calls)
            if (c.rfind("notice ", 0) != 0)
                calls.push_back(c);
        return calls;
    }

    std::vector<std::string> Calls;
    std::vector<std::thread::id> NoticeThreads;

private:
    // A node without a parent is the tree itself.
    static std::string NameOf(const TRecNode* aNode) { return aNode->Parent() ? aNode->Name() : "tree"; }
    void Record(const std::string& aCall) {
        std::lock_guard<std::mutex> lock(FLock);
        Calls.push_back(aCall);
    }
    std::mutex FLock;
};

// Node classes standing in for the link and the recorder: they record when they are switched
// and freed, a port on "COM99" cannot open, and a port element named "Throw" cannot be loaded.
std::vector<std::string> GNodeEvents;

// Port class for the tests. Opening a port on COM99 throws before anything is recorded or
// switched, so the failed port stays inactive and adds no "open" event.
class TTestPort : public TRecPort {
public:
    using TRecPort::TRecPort;
    ~TTestPort() override { GNodeEvents.push_back("free " + Name()); }
    // Records the switch, sets the port's own flag, switches its devices (which adds their
    // activate or deactivate events after the port's event) and then refreshes the notice through
    // Update.
    void SetActive(bool aValue) override {
        if (aValue && ComName() == "COM99")
            throw std::runtime_error("Error opening serial port");
        GNodeEvents.push_back((aValue ? "open " : "close ") + Name());
        TRecPort::SetActive(aValue);
        SetDevicesActive(aValue);
        Update();
    }
    // The base class reads the element first, so Name() already holds the name from the file when
    // the "Throw" check runs.
    void LoadNode(const pugi::xml_node& aItem) override {
        TRecPort::LoadNode(aItem);
        if (Name() == "Throw")
            throw std::runtime_error("port cannot load");
    }
};

class TTestDevice : public TRecDevice {
public:
    using TRecDevice::TRecDevice;
    ~TTestDevice() override { GNodeEvents.push_back("free " + Name()); }
    // Records the switch before the base class handles it.
    void SetActive(bool aValue) override {
        GNodeEvents.push_back((aValue ? "activate " : "deactivate ") + Name());
        TRecDevice::SetActive(aValue);
    }
};

class DevTree : public ::testing::Test {
protected:
    // kro.ini is written before AppStartUp so that startup reads the language setting. GNodeEvents
    // is cleared after registration so that events from an earlier test's nodes do not leak into
    // this one.
    void SetUp() override {
        FTmp.UseAsAppFolder();
        // Notices and messages are compared as written, so the tree runs in English.
        TTempFolder::WriteAll(FTmp / "kro.ini", "[ExeSet]\nLang=en\n");
        AppStartUp();
        RegisterPortClass<TTestPort>("TTestPort");
        RegisterDeviceClass<TTestDevice>("TTestDevice");
        GNodeEvents.clear();
        FCapture = std::make_unique<TCapture>();
    }
    // Undoes SetUp in reverse order: the hooks and log receiver are removed before the application
    // shuts down.
    void TearDown() override {
        FCapture.reset();
        AppShutDown();
    }

    // DevTreeFileName() gives the same path, as TheStationHasOneTreeInTheApplicationFolder checks.
    std::string FileName() const { return FTmp / "KroTree.xml"; }
    void WriteFile(const std::string& aText) const { TTempFolder::WriteAll(FileName(), aText); }
    std::string ReadFile() const { return TTempFolder::ReadAll(FileName()); }

    // The tree makes nodes of the test classes.
    static void UseTestClasses(TRecTree& aTree) {
        aTree.SetPortCls("TTestPort");
        aTree.SetDeviceCls("TTestDevice");
    }
    // An empty name keeps the name CreatePort generated, for example P1 for the first port. The
    // returned pointer is owned by the tree.
    static TRecPort* AddPort(TRecTree& aTree, const std::string& aName = "") {
        auto port = aTree.CreatePort();
        if (!aName.empty())
            port->SetName(aName);
        return aTree.AddPort(std::move(port));
    }
    // The device is created for the same port it is added to, which AddDevice requires (see
    // AddDeviceRefusesADeviceOfAnotherPort). The default address is 1.
    static TRecDevice* AddDevice(TRecTree& aTree, TRecPort* aPort, int aAddr = 1) {
        auto dev = aTree.CreateDevice(aPort);
        dev->SetAddr(aAddr);
        return aTree.AddDevice(aPort, std::move(dev));
    }

    TTempFolder FTmp;
    std::unique_ptr<TCapture> FCapture;
};

// Declaration and open root with CRLF line ends, exactly as SaveToFile writes them.
const std::string cHeader = "<?xml version=\"1.0\"?>\r\n<DevTree fileid=\"kro.devtree\" rev=\"1\">\r\n";

// ---- nodes ------------------------------------------------------------------------------------

TEST_F(DevTree, NewNamesStartAtCountPlusOneAndSkipTakenNames) {
    // A new name is the prefix plus (port count + 1), counting upward past any taken name. For
    // example, {"P1", "P3"} starts at P3 and ends at P4, while {"P2", "P5"} starts at P3, which is
    // free.
    struct {
        std::vector<std::string> Taken;
        std::string Expected;
    } const cases[] = {
        {{}, "P1"},           {{"P1"}, "P2"},
        {{"P1", "P3"}, "P4"},                      // the search starts at P3, which is taken
        {{"P3", "P4"}, "P5"}, {{"p3", "X"}, "P3"}, // names compare with case
        {{"P2", "P5"}, "P3"},
    };
    for (const auto& c : cases) {
        // A fresh tree for each case keeps the port count at the size of Taken.
        TRecTree tree;
        for (const auto& name : c.Taken)
            AddPort(tree, name);
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(tree.GetNewName("P"), c.Expected);
        // CreatePort uses the same rule and does not add the port, so the expected name is still
        // free.
        EXPECT_EQ(tree.CreatePort()->Name(), c.Expected);
    }
}

// Name lookup is case-sensitive, and each port's index is its position in insertion order. The
// tree itself has index -1, and reading an item past the end raises EAssertionFailed.
TEST_F(DevTree, FindByNameIsExactAndIndexesFollowInsertion) {
    TRecTree tree;
    TRecPort* a = AddPort(tree, "COM");
    TRecPort* b = AddPort(tree, "com");
    EXPECT_EQ(tree.FindByName("com"), b);
    EXPECT_EQ(tree.FindByName("COM"), a);
    EXPECT_EQ(tree.FindByName("Com"), nullptr);
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(tree.GetIndex(), -1);
    EXPECT_EQ(a->GetTree(), &tree);
    EXPECT_THROW(tree.GetItem(2), EAssertionFailed);
}

TEST_F(DevTree, DeviceNoticeAndColourFollowTheState) {
    struct {
        TDevState State;
        const char* Notice;
        TColor NodeBack;
    } const cases[] = {
        {dsDisabled, "Device Disabled.", clGray},  {dsSync, "Deice is in sync.", clYellow},
        {dsSample, "Deice is Sampling.", clGreen}, {dsTimeout, "Communication timout!", clYellow},
        {dsBreak, "Deice is break.", clYellow},    {dsOffline, "Deice is not sync.", clYellow},
    };
    TRecTree tree;
    TRecPort* port = AddPort(tree);
    TRecDevice* dev = AddDevice(tree, port);
    EXPECT_EQ(dev->Name(), "D1");
    EXPECT_EQ(dev->State(), dsOffline);
    EXPECT_EQ(dev->Notice(), "Deice is not sync.");
    EXPECT_EQ(dev->GetColor(ncNodeBack), clYellow);
    // The device colour changes only ncDevBack, while ncNodeBack keeps following the state, as the
    // loop checks.
    dev->SetBackColor(clRed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Notice);
        // Cleared on every pass, so each state change can be shown to log exactly one line.
        FCapture->ClearLines();
        dev->SetState(c.State);
        EXPECT_EQ(dev->State(), c.State);
        EXPECT_EQ(dev->Notice(), c.Notice);
        EXPECT_EQ(dev->GetColor(ncNodeBack), c.NodeBack);
        EXPECT_EQ(dev->GetColor(ncDevBack), clRed);
        const auto lines = FCapture->Lines();
        ASSERT_EQ(lines.size(), 1u);
        // The log id is compared as a fixed value. The ident is the device name, and the message
        // equals the new notice.
        EXPECT_EQ(lines[0].Id, 0x2748);
        EXPECT_EQ(lines[0].Ident, "D1");
        EXPECT_EQ(lines[0].Kind, lkInfo);
        EXPECT_EQ(lines[0].Msg, c.Notice);
    }
    FCapture->ClearLines();
    dev->SetState(dsOffline); // the same state again: no new notice
    EXPECT_TRUE(FCapture->Lines().empty());
    // The caption is the name followed by the address in brackets.
    EXPECT_EQ(dev->GetCaption(), "D1[1]");
    dev->SetAddr(255);
    EXPECT_EQ(dev->GetCaption(), "D1[255]");
    // In Chinese the notices are the catalogue's.
    SetLanguage("zh_CN");
    dev->SetState(dsSample);
    EXPECT_EQ(dev->Notice(), "设备正在采样。");
    dev->SetState(dsDisabled);
    EXPECT_EQ(dev->Notice(), "设备已禁用。");
}

// The ports here are the plain TRecPort, since the test classes are not selected. A new port has
// an empty notice and silver in both colour slots.
TEST_F(DevTree, PortCaptionAndNoticeFollowSettingsAndActiveFlag) {
    TRecTree tree;
    TRecPort* port = AddPort(tree);
    EXPECT_EQ(port->Notice(), "");
    EXPECT_EQ(port->GetColor(ncNodeBack), clSilver);
    EXPECT_EQ(port->GetColor(ncDevBack), clSilver);
    port->SetComName("COM3");
    // The serial caption is COM name, baud rate, parity letter (0 N, 1 O, 2 E), 8 data bits and
    // stop bits (0 gives 1, 1 gives 1.5, 2 gives 2).
    struct {
        int Baud, Parity, StopBit;
        const char* Caption;
    } const serial[] = {
        {9600, 0, 0, "P1[COM3, 9600, N, 8, 1]"},
        {19200, 1, 1, "P1[COM3, 19200, O, 8, 1.5]"},
        {115200, 2, 2, "P1[COM3, 115200, E, 8, 2]"},
        {2400, 3, -1, "P1[COM3, 2400, 3, 8, -1]"}, // values no dialog sets show as numbers
    };
    for (const auto& c : serial) {
        port->SetBaudrate(c.Baud);
        port->SetParity(c.Parity);
        port->SetStopBit(c.StopBit);
        EXPECT_EQ(port->GetCaption(), c.Caption);
    }
    // In TCP mode the caption becomes host:port. 502 is the default device port, as the saved file
    // in FileLayoutIsExact shows.
    port->SetUseTcp(true);
    port->SetDevHost("192.168.1.20");
    EXPECT_EQ(port->GetCaption(), "P1[192.168.1.20:502]");

    TRecDevice* dev = AddDevice(tree, port);
    dev->SetState(dsSample);
    // SetActive alone does not refresh the notice; Update sets "Port is opened." and sky blue, and
    // it refreshes the devices' notices first.
    port->SetActive(true);
    port->Update();
    EXPECT_EQ(port->Notice(), "Port is opened.");
    EXPECT_EQ(port->GetColor(ncNodeBack), clSkyBlue);
    EXPECT_EQ(dev->Notice(), "Deice is Sampling.") << "the port's Update refreshes its devices first";
    port->SetActive(false);
    port->Update();
    EXPECT_EQ(port->Notice(), "Port is closed.");
    EXPECT_EQ(port->GetColor(ncNodeBack), clSilver);
}

// FindByAddr returns the first device whose whole address matches. With two devices at address 5,
// d5 is found and d5b is never reached.
TEST_F(DevTree, FindByAddrComparesWholeAddresses) {
    TRecTree tree;
    TRecPort* port = AddPort(tree);
    TRecDevice* d5 = AddDevice(tree, port, 5);
    TRecDevice* d5b = AddDevice(tree, port, 5);
    TRecDevice* d0 = AddDevice(tree, port, 0);
    AddDevice(tree, port, 261); // stored, but no byte on the wire reaches it
    EXPECT_EQ(port->FindByAddr(5), d5);
    EXPECT_NE(port->FindByAddr(5), d5b);
    EXPECT_EQ(port->FindByAddr(0), d0);
    // 261 & 0xFF is 5. The search returns d5 and not the device stored at 261, which shows that
    // addresses are compared as full ints.
    EXPECT_EQ(port->FindByAddr(261 & 0xFF), d5);
    EXPECT_EQ(port->FindByAddr(7), nullptr);
}

// ---- the tree -----------------------------------------------------------------------------------

TEST_F(DevTree, EditsTellTheWindowAndMarkTheTreeModified) {
    // Traces which edits reach the window and set Modified. Each add sends adding and added,
    // adding a device also expands its port, NodeEdited sends changed, ExpandTree(false) sends
    // collapse all, and deletes send removing and then removed with the old index.
    TRecTree tree;
    TRecordingView view;
    tree.SetViewTree(&view);
    EXPECT_FALSE(tree.Modified());

    TRecPort* p1 = AddPort(tree);
    EXPECT_TRUE(tree.Modified());
    TRecPort* p2 = AddPort(tree);
    TRecDevice* d1 = AddDevice(tree, p1);
    AddDevice(tree, p1);
    // Reset before each step, so NodeEdited and DelDevice are each shown to set the flag on their
    // own.
    tree.SetModified(false);
    tree.NodeEdited(d1);
    EXPECT_TRUE(tree.Modified());
    tree.ExpandTree(false);
    tree.SetModified(false);
    tree.DelDevice(d1);
    EXPECT_TRUE(tree.Modified());
    tree.DelPort(p2->GetIndex());
    EXPECT_EQ(tree.PortCount(), 1);
    EXPECT_EQ(p1->DeviceCount(), 1);
    EXPECT_EQ(p1->Device(0)->Name(), "D2");

    EXPECT_EQ(view.Structural(),
              (std::vector<std::string>{
                  "adding tree:0", "added P1 with 0", "adding tree:1", "added P2 with 0", "adding P1:0",
                  "added D1 with 0", "expand P1", "adding P1:1", "added D2 with 0", "expand P1", "changed D1",
                  "collapse all", "removing D1", "removed P1:0", "removing P2", "removed tree:1"}));
    // Detached before the view goes out of scope at the end of the test.
    tree.SetViewTree(nullptr);
}

TEST_F(DevTree, AddDeviceRefusesADeviceOfAnotherPort) {
    TRecTree tree;
    // Only the device class is the test class, so "free D1" in GNodeEvents can only come from the
    // refused device.
    tree.SetDeviceCls("TTestDevice");
    TRecPort* p1 = AddPort(tree);
    TRecPort* p2 = AddPort(tree);
    tree.SetModified(false);
    try {
        // The device was created for p2 but is handed to p1. The call raises an assertion with the
        // text checked below, adds nothing to either port and leaves Modified false.
        tree.AddDevice(p1, tree.CreateDevice(p2));
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "parent port not equal!");
    }
    EXPECT_EQ(p1->DeviceCount(), 0);
    EXPECT_EQ(p2->DeviceCount(), 0);
    EXPECT_FALSE(tree.Modified());
    EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"free D1"})) << "the refused device is freed";
}

// Without UseTestClasses a tree makes plain TRecPort and TRecDevice nodes. Create* sets the parent
// but does not add the node; the caller owns the returned pointer.
TEST_F(DevTree, TreeCreatesNodesOfItsRegisteredClasses) {
    TRecTree tree;
    EXPECT_EQ(tree.PortCls(), "TRecPort");
    EXPECT_EQ(tree.DeviceCls(), "TRecDevice");
    EXPECT_TRUE(IsPortClassRegistered("TRecPort"));
    EXPECT_TRUE(IsPortClassRegistered("TTestPort"));
    EXPECT_FALSE(IsPortClassRegistered("TNoSuchLinker"));
    EXPECT_TRUE(IsDeviceClassRegistered("TTestDevice"));

    UseTestClasses(tree);
    auto port = tree.CreatePort();
    EXPECT_NE(dynamic_cast<TTestPort*>(port.get()), nullptr);
    EXPECT_EQ(port->Parent(), &tree);
    auto dev = tree.CreateDevice(port.get());
    EXPECT_NE(dynamic_cast<TTestDevice*>(dev.get()), nullptr);
    EXPECT_EQ(dev->Parent(), port.get());

    // A class whose unit has not registered it yet: the plain node class stands in.
    tree.SetPortCls("TNoSuchLinker");
    tree.SetDeviceCls("TNoSuchDevice");
    port = tree.CreatePort();
    // Class names that nobody has registered still give a node of the plain class instead of null.
    EXPECT_NE(port, nullptr);
    EXPECT_EQ(dynamic_cast<TTestPort*>(port.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TTestDevice*>(tree.CreateDevice(port.get()).get()), nullptr);
}

// DelPort frees the port first and then its devices in order. The tree's destructor does the same
// for the ports that remain.
TEST_F(DevTree, NodesAreFreedWithTheirChildrenFirstToLast) {
    {
        TRecTree tree;
        UseTestClasses(tree);
        TRecPort* p1 = AddPort(tree);
        TRecPort* p2 = AddPort(tree);
        AddDevice(tree, p1);
        AddDevice(tree, p1);
        AddDevice(tree, p2);
        tree.DelPort(0);
        EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"free P1", "free D1", "free D2"}));
        // Cleared inside the block, so the check after it sees only what the tree's destructor
        // frees.
        GNodeEvents.clear();
    }
    EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"free P2", "free D1"}));
}

// SetPortsActive goes on with the remaining ports when one throws, and rethrows afterwards. Trace:
// P1 opens and activates its D1, P2 on COM99 throws before recording anything, and P3 opens and
// activates its own D1. Device names start at D1 in each port.
TEST_F(DevTree, StartingAcquisitionOpensEveryPortEvenWhenOneFails) {
    TRecTree tree;
    UseTestClasses(tree);
    TRecPort* p1 = AddPort(tree);
    TRecPort* bad = AddPort(tree);
    TRecPort* p3 = AddPort(tree);
    bad->SetComName("COM99");
    AddDevice(tree, p1);
    AddDevice(tree, p3);

    // The first stop already records close events, which the clear below discards.
    tree.SetPortsActive(false);
    EXPECT_FALSE(tree.Active());
    GNodeEvents.clear();
    EXPECT_THROW(tree.SetPortsActive(true), std::runtime_error);
    EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"open P1", "activate D1", "open P3", "activate D1"}));
    EXPECT_TRUE(p1->Active());
    EXPECT_FALSE(bad->Active());
    EXPECT_TRUE(p3->Active());
    EXPECT_TRUE(tree.Active()) << "acquisition runs on the other ports and can be stopped";
    EXPECT_EQ(p3->Notice(), "Port is opened.");

    GNodeEvents.clear();
    tree.SetPortsActive(false);
    EXPECT_FALSE(tree.Active());
    EXPECT_FALSE(p1->Active());
    // Stopping calls SetActive(false) on every port, including P2, which never opened. P2 has no
    // devices, so no deactivate follows its close.
    EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"close P1", "deactivate D1", "close P2", "close P3",
                                                     "deactivate D1"}));
}

// GetSinglePort creates the port quietly: no call reaches the window and Modified stays false.
// SinglePort() then returns the same port.
TEST_F(DevTree, SinglePortIsCreatedOnceWithoutARow) {
    TRecTree tree;
    TRecordingView view;
    tree.SetViewTree(&view);
    tree.SetPortCls("TTestPort");
    TRecPort* port = tree.GetSinglePort();
    EXPECT_NE(dynamic_cast<TTestPort*>(port), nullptr);
    EXPECT_EQ(tree.SinglePort(), port);
    EXPECT_EQ(tree.PortCount(), 1);
    EXPECT_FALSE(tree.Modified());
    EXPECT_TRUE(view.Structural().empty());
    tree.SetViewTree(nullptr);
}

// While a port is open, adding or deleting its devices is refused, and so is adding a port that is
// already active. Each refusal raises the assertion "port is open!" and frees whatever was handed
// over, without setting Modified.
TEST_F(DevTree, TheDevicesOfAnOpenPortStayAsTheyAre) {
    TRecTree tree;
    UseTestClasses(tree);
    TRecPort* open = AddPort(tree);
    TRecPort* closed = AddPort(tree);
    TRecDevice* dev = AddDevice(tree, open);
    open->SetActive(true);
    tree.SetModified(false);
    GNodeEvents.clear();

    // Returns the assertion text, or "done" when the change went through.
    const auto refused = [](const std::function<void()>& aChange) {
        try {
            aChange();
        } catch (const EAssertionFailed& e) {
            return std::string(e.what());
        }
        return std::string("done");
    };
    EXPECT_EQ(refused([&] { AddDevice(tree, open, 2); }), "port is open!");
    EXPECT_EQ(refused([&] { tree.DelDevice(dev); }), "port is open!");
    // This port is named P3 because the tree holds two ports. Opening it records "open P3" before
    // AddPort refuses it, and its destructor then records "free P3".
    auto active = tree.CreatePort();
    active->SetActive(true);
    EXPECT_EQ(refused([&] { tree.AddPort(std::move(active)); }), "port is open!");
    EXPECT_EQ(open->DeviceCount(), 1);
    EXPECT_EQ(tree.PortCount(), 2);
    EXPECT_FALSE(tree.Modified());
    // "free D2" is the refused device, named D2 because the open port already holds D1.
    EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"free D2", "open P3", "free P3"}))
        << "what was refused is freed";

    // A closed port of the same tree takes its changes.
    EXPECT_EQ(refused([&] { AddDevice(tree, closed); }), "done");
    EXPECT_EQ(closed->DeviceCount(), 1);

    // Removing the open port closes it (its devices stop) before anything of it is freed.
    GNodeEvents.clear();
    tree.DelPort(open->GetIndex());
    EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"close P1", "deactivate D1", "free P1", "free D1"}));
    EXPECT_EQ(tree.PortCount(), 1);
}

// When a tree is destroyed, its window gets a single "removing tree" call and nothing for the
// nodes freed after it.
TEST_F(DevTree, AFreedTreeLetsItsWindowDropEveryRowFirst) {
    TRecordingView view;
    {
        TRecTree tree;
        UseTestClasses(tree);
        AddDevice(tree, AddPort(tree));
        tree.SetViewTree(&view);
        // Discards whatever attaching recorded, so only the calls from the destructor are left.
        view.Calls.clear();
    }
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"removing tree"}))
        << "nothing reaches the window once the tree has told it";
}

// The cases accept names that are not empty, not made only of dots, and free of slash, backslash
// and control characters such as tab, newline and DEL. Non-ASCII text and names like "..a" pass.
TEST(DevTreeNames, NamesThatCanNameAFolderOfTheRecordings) {
    const struct {
        const char* Name;
        bool Valid;
    } cases[] = {
        {"P1", true}, {"Boiler house", true}, {"锅炉", true},  {"a.b", true},   {"..a", true},
        {"", false},  {".", false},           {"..", false},   {"...", false},  {"a/b", false},
        {"/", false}, {"a\\b", false},        {"a\tb", false}, {"a\nb", false}, {"a\x7f", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNodeName(c.Name), c.Valid) << c.Name;
}

// The other thread alternates between two states 200 times, so each call is a real change and
// sends one notice, on that thread. The last pass, i = 199, is odd and sets dsSample, which is why
// the last call shows "Sampling".
TEST_F(DevTree, NoticesReachTheWindowFromTheThreadThatSetsThem) {
    TRecTree tree;
    TRecordingView view;
    TRecPort* port = AddPort(tree);
    TRecDevice* dev = AddDevice(tree, port);
    tree.SetViewTree(&view);
    std::thread linker([dev] {
        for (int i = 0; i < 200; ++i)
            dev->SetState(i % 2 ? dsSample : dsTimeout);
    });
    std::string seen;
    for (int i = 0; i < 200; ++i)
        seen = dev->Notice(); // the window reads while the linker thread writes
    linker.join();
    tree.SetViewTree(nullptr);
    ASSERT_EQ(view.NoticeThreads.size(), 200u);
    EXPECT_NE(view.NoticeThreads.front(), std::this_thread::get_id());
    EXPECT_EQ(view.Calls.back(), "notice D1 Deice is Sampling.");
}

// FreeRecTree can be called when no tree exists, and it is called first here in case startup made
// one. RecTree() raises an assertion without a tree, and a second CreateRecTree keeps the existing
// tree.
TEST_F(DevTree, TheStationHasOneTreeInTheApplicationFolder) {
    FreeRecTree();
    EXPECT_FALSE(RecTreeExists());
    EXPECT_THROW(RecTree(), EAssertionFailed);
    CreateRecTree();
    TRecTree* tree = &RecTree();
    CreateRecTree();
    EXPECT_EQ(&RecTree(), tree);
    FreeRecTree();
    FreeRecTree();
    EXPECT_FALSE(RecTreeExists());
    EXPECT_EQ(DevTreeFileName(), FTmp / "KroTree.xml");
}

// ---- the file -----------------------------------------------------------------------------------

TEST_F(DevTree, FileLayoutIsExact) {
    TRecTree tree;
    TRecPort* p1 = AddPort(tree);
    p1->SetComName("COM3");
    p1->SetBaudrate(19200);
    p1->SetParity(2);
    p1->SetStopBit(1);
    // The port's period is saved as its "interval" attribute.
    p1->SetPeriod(0.5);
    p1->SetTimeout(1500);
    p1->SetDelay(20);
    TRecDevice* d1 = AddDevice(tree, p1, 5);
    d1->SetInterval(60);
    d1->SetBackColor(clRed);
    d1->SetBreakAct(2);
    AddDevice(tree, p1)->SetState(dsDisabled);
    TRecPort* p2 = AddPort(tree);
    p2->SetUseTcp(true);
    p2->SetDevHost("10.0.0.7");
    p2->SetDevPort(503);

    tree.SaveToFile(FileName());
    EXPECT_EQ(ReadFile(),
              cHeader + "  <port name=\"P1\" timeout=\"1500\" interval=\"0.5\" delay=\"20\" useTcp=\"0\" "
                        "comName=\"COM3\" baudrate=\"19200\" parity=\"2\" stopBit=\"1\" devHost=\"\" "
                        "devPort=\"502\">\r\n"
                        "    <dev name=\"D1\" addr=\"5\" interval=\"60\" backColor=\"$000000FF\" "
                        "disabled=\"0\" breakAct=\"2\" />\r\n"
                        "    <dev name=\"D2\" addr=\"1\" interval=\"1\" backColor=\"$00C0C0C0\" "
                        "disabled=\"1\" breakAct=\"0\" />\r\n"
                        "  </port>\r\n"
                        "  <port name=\"P2\" timeout=\"1000\" interval=\"1\" delay=\"500\" useTcp=\"1\" "
                        "comName=\"\" baudrate=\"9600\" parity=\"0\" stopBit=\"0\" devHost=\"10.0.0.7\" "
                        "devPort=\"503\" />\r\n"
                        "</DevTree>\r\n");
    EXPECT_TRUE(tree.Modified()) << "saving leaves the flag";
    // The save writes through FileName + ".tmp" (see AFailedSaveKeepsTheFileThatWasThere), and no
    // such file is left afterwards.
    EXPECT_FALSE(std::filesystem::exists(FileName() + ".tmp"));

    TRecTree empty;
    empty.SaveToFile(FileName()); // replaces the file
    // An empty tree writes a self-closing root.
    EXPECT_EQ(ReadFile(), "<?xml version=\"1.0\"?>\r\n<DevTree fileid=\"kro.devtree\" rev=\"1\" />\r\n");
}

TEST_F(DevTree, EveryAttributeSurvivesSaveAndLoad) {
    // These texts cover XML markup characters, quotes, CR and LF, tabs, Chinese, text that looks
    // like entities, surrounding spaces and the empty string.
    const std::vector<std::string> texts = {"R&D",
                                            "a<b>c",
                                            "say \"hi\"",
                                            "it's",
                                            "line1\r\nline2",
                                            "cr\ronly",
                                            "tab\there",
                                            "中文设备 温度",
                                            "&amp; stays literal",
                                            "  padded  ",
                                            "",
                                            "&#10;",
                                            "]]>",
                                            "x=\"1\" y='2'"};
    TRecTree tree;
    UseTestClasses(tree);
    // Each port takes four different texts by rotating through the list (i to i+3 modulo 14) for
    // its name, COM name, host and device name. Addresses run from 0 to 234 in steps of 18, and
    // odd ports get a disabled device.
    for (size_t i = 0; i < texts.size(); ++i) {
        TRecPort* port = AddPort(tree, texts[i]);
        port->SetComName(texts[(i + 1) % texts.size()]);
        port->SetDevHost(texts[(i + 2) % texts.size()]);
        port->SetUseTcp(i % 2 == 1);
        port->SetTimeout(100 + static_cast<int>(i));
        port->SetPeriod(0.1 * static_cast<double>(i + 1));
        port->SetDelay(65535 - static_cast<int>(i));
        port->SetBaudrate(115200);
        port->SetParity(static_cast<int>(i % 3));
        port->SetStopBit(static_cast<int>((i + 1) % 3));
        port->SetDevPort(1 + static_cast<int>(i));
        TRecDevice* dev = AddDevice(tree, port, static_cast<int>(i * 18));
        dev->SetName(texts[(i + 3) % texts.size()]);
        dev->SetInterval(1800);
        dev->SetBackColor(0x00123456 + static_cast<TColor>(i));
        dev->SetBreakAct(static_cast<int>(i % 5));
        dev->SetState(i % 2 ? dsDisabled : dsSample);
    }
    tree.SaveToFile(FileName());

    const std::string file = ReadFile();
    // Every LF in the file must end a line as ">\r\n", so no raw line break appears inside an
    // attribute value.
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n') {
            ASSERT_TRUE(i > 1 && file[i - 1] == '\r' && file[i - 2] == '>')
                << "line break inside a value at " << i;
        }
    }
    // Quote, less-than and greater-than as decimal references, like CR and LF; the ampersand as
    // the entity.
    EXPECT_NE(file.find("\"R&amp;D\""), std::string::npos);
    EXPECT_NE(file.find("\"line1&#13;&#10;line2\""), std::string::npos);
    EXPECT_NE(file.find("\"a&#60;b&#62;c\""), std::string::npos);
    EXPECT_NE(file.find("\"say &#34;hi&#34;\""), std::string::npos);
    EXPECT_NE(file.find("\"x=&#34;1&#34; y='2'\""), std::string::npos);
    // The literal text "&#10;" keeps its ampersand escaped, so it reads back as text and not as a
    // line feed.
    EXPECT_NE(file.find("\"&amp;#10;\""), std::string::npos);
    // The named entities for quote and less-than are never written.
    EXPECT_EQ(file.find("&quot;"), std::string::npos);
    EXPECT_EQ(file.find("&lt;"), std::string::npos);

    TRecTree loaded;
    UseTestClasses(loaded);
    // Set beforehand to show that a successful load clears the flag.
    loaded.SetModified(true);
    ASSERT_EQ(loaded.LoadFromFile(FileName()), tlLoaded);
    EXPECT_FALSE(loaded.Modified());
    EXPECT_TRUE(FCapture->Messages.empty());
    ASSERT_EQ(loaded.PortCount(), tree.PortCount());
    for (int i = 0; i < tree.PortCount(); ++i) {
        const TRecPort* a = tree.Port(i);
        const TRecPort* b = loaded.Port(i);
        SCOPED_TRACE(a->Name());
        EXPECT_NE(dynamic_cast<const TTestPort*>(b), nullptr);
        EXPECT_EQ(b->Name(), a->Name());
        EXPECT_EQ(b->ComName(), a->ComName());
        EXPECT_EQ(b->DevHost(), a->DevHost());
        EXPECT_EQ(b->UseTcp(), a->UseTcp());
        EXPECT_EQ(b->Timeout(), a->Timeout());
        EXPECT_EQ(b->Period(), a->Period()) << "the period is written to the last digit";
        EXPECT_EQ(b->Delay(), a->Delay());
        EXPECT_EQ(b->Baudrate(), a->Baudrate());
        EXPECT_EQ(b->Parity(), a->Parity());
        EXPECT_EQ(b->StopBit(), a->StopBit());
        EXPECT_EQ(b->DevPort(), a->DevPort());
        ASSERT_EQ(b->DeviceCount(), 1);
        const TRecDevice* da = a->Device(0);
        const TRecDevice* db = b->Device(0);
        EXPECT_NE(dynamic_cast<const TTestDevice*>(db), nullptr);
        EXPECT_EQ(db->Parent(), b);
        EXPECT_EQ(db->Name(), da->Name());
        EXPECT_EQ(db->Addr(), da->Addr());
        EXPECT_EQ(db->Interval(), da->Interval());
        EXPECT_EQ(db->BackColor(), da->BackColor());
        EXPECT_EQ(db->BreakAct(), da->BreakAct());
        // Only the disabled state is stored; every other state starts offline.
        EXPECT_EQ(db->State(), da->State() == dsDisabled ? dsDisabled : dsOffline);
    }

    // Saving the loaded tree gives the same file.
    loaded.SaveToFile(FileName());
    // The second file must match the first byte for byte.
    EXPECT_EQ(ReadFile(), file);
}

// Loading appends after the ports already there and does not check for a repeated name. Each
// loaded port reaches the window as one add that already carries its devices.
TEST_F(DevTree, LoadingAddsToThePortsAlreadyThereAndShowsEachPortWithItsDevices) {
    WriteFile(cHeader + "<port name=\"P1\"><dev name=\"D1\"/><dev name=\"D2\"/></port><port name=\"P7\"/>"
                        "</DevTree>");
    TRecTree tree;
    TRecordingView view;
    AddPort(tree, "P1");
    tree.SetViewTree(&view);
    ASSERT_EQ(tree.LoadFromFile(FileName()), tlLoaded);
    EXPECT_FALSE(tree.Modified());
    ASSERT_EQ(tree.PortCount(), 3);
    EXPECT_EQ(tree.Port(1)->Name(), "P1") << "names are not checked against the tree";
    EXPECT_EQ(tree.Port(1)->Device(1)->Name(), "D2");
    EXPECT_EQ(view.Structural(), (std::vector<std::string>{"adding tree:1", "added P1 with 2",
                                                           "adding tree:2", "added P7 with 0"}));
    tree.SetViewTree(nullptr);
}

// The root element's name and rev are ignored. Unreadable values keep the defaults: "abc" and an
// oversized timeout give 1000, and an interval of 0, negative, infinite or unreadable gives 1. Any
// child element is read as a device. A comma is taken as the decimal point ("0,25"), surrounding
// spaces are trimmed (" 7 "), useTcp is true for "2" but false for "yes", parity 7 or -1 and
// stopBit 3 become 0, and values such as delay -5 and addr 300 are kept.
TEST_F(DevTree, MissingOrInvalidValuesKeepTheDefaults) {
    WriteFile(
        "<?xml version=\"1.0\"?>\n"
        "<Other fileid=\"kro.devtree\" rev=\"9\">\n"
        "  <port name=\"A\" timeout=\"abc\" interval=\"0,25\" delay=\"-5\" useTcp=\"2\" baudrate=\"$2580\""
        "        parity=\"7\" stopBit=\"2\" devPort=\"\">\n"
        "    <!-- a comment is no device -->\n"
        "    <dev name=\"X\" addr=\"300\" interval=\"0\" backColor=\"$000000FF\" disabled=\"1\" "
        "breakAct=\"x\"/>\n"
        "    <anything name=\"Y\" addr=\" 7 \" backColor=\"red\" disabled=\"0\"/>\n"
        "    <dev interval=\"-60\" backColor=\"255\" disabled=\"no\"/>\n"
        "  </port>\n"
        "  <port interval=\"inf\" useTcp=\"yes\" parity=\"-1\" stopBit=\"3\" timeout=\"99999999999\"/>\n"
        "  <port interval=\"-1.5\" useTcp=\"0\" comName=\"COM2\" />\n"
        "</Other>\n");
    TRecTree tree;
    ASSERT_EQ(tree.LoadFromFile(FileName()), tlLoaded) << "the root's name and rev are not examined";
    ASSERT_EQ(tree.PortCount(), 3);

    const TRecPort* a = tree.Port(0);
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(a->Timeout(), 1000);
    EXPECT_EQ(a->Period(), 0.25);
    EXPECT_EQ(a->Delay(), -5);
    EXPECT_TRUE(a->UseTcp());
    EXPECT_EQ(a->Baudrate(), 9600);
    EXPECT_EQ(a->Parity(), 0);
    EXPECT_EQ(a->StopBit(), 2);
    EXPECT_EQ(a->DevPort(), 502);
    EXPECT_EQ(a->ComName(), "");
    EXPECT_EQ(a->DevHost(), "");
    ASSERT_EQ(a->DeviceCount(), 3);

    const TRecDevice* x = a->Device(0);
    EXPECT_EQ(x->Addr(), 300);
    EXPECT_EQ(x->Interval(), 1);
    EXPECT_EQ(x->BackColor(), clRed);
    EXPECT_EQ(x->BreakAct(), 0);
    EXPECT_EQ(x->State(), dsDisabled);
    EXPECT_EQ(x->Notice(), "Device Disabled.");
    EXPECT_EQ(x->GetColor(ncNodeBack), clGray);

    const TRecDevice* y = a->Device(1);
    EXPECT_EQ(y->Name(), "Y");
    EXPECT_EQ(y->Addr(), 7);
    EXPECT_EQ(y->BackColor(), clSilver);
    EXPECT_EQ(y->State(), dsOffline);
    EXPECT_EQ(y->Notice(), "Deice is not sync.");

    const TRecDevice* z = a->Device(2);
    EXPECT_EQ(z->Name(), "") << "a missing name reads as empty";
    EXPECT_EQ(z->Interval(), 1);
    EXPECT_EQ(z->BackColor(), clRed) << "decimal 255";
    EXPECT_EQ(z->State(), dsOffline);

    const TRecPort* b = tree.Port(1);
    EXPECT_EQ(b->Name(), "");
    EXPECT_EQ(b->Period(), 1.0);
    EXPECT_FALSE(b->UseTcp());
    EXPECT_EQ(b->Parity(), 0);
    EXPECT_EQ(b->StopBit(), 0);
    EXPECT_EQ(b->Timeout(), 1000);
    EXPECT_EQ(tree.Port(2)->Period(), 1.0);
    EXPECT_EQ(tree.Port(2)->ComName(), "COM2");
    EXPECT_TRUE(FCapture->Messages.empty());
}

// Files that hold bare ampersands still load. "a&b&amp;c" reads as "a&b&c" because the bare
// ampersands are escaped and the real entity is kept, while the numeric references turn into <, >,
// quotes, CR and LF.
TEST_F(DevTree, BareAmpersandsOfEarlierStationsAreRead) {
    WriteFile("<?xml version=\"1.0\"?>\r\n<DevTree fileid=\"kro.devtree\" rev=\"1\">\r\n"
              "  <port name=\"R&D & QA\" comName=\"COM1\" devHost=\"a&b&amp;c\" interval=\"2.5\">\r\n"
              "    <dev name=\"Boiler &#60;1&#62; &#34;north&#34;&#13;&#10;line\" addr=\"3\" />\r\n"
              "  </port>\r\n</DevTree>\r\n");
    TRecTree tree;
    ASSERT_EQ(tree.LoadFromFile(FileName()), tlLoaded);
    EXPECT_EQ(tree.Port(0)->Name(), "R&D & QA");
    EXPECT_EQ(tree.Port(0)->DevHost(), "a&b&c");
    EXPECT_EQ(tree.Port(0)->Period(), 2.5);
    EXPECT_EQ(tree.Port(0)->Device(0)->Name(), "Boiler <1> \"north\"\r\nline");
    EXPECT_TRUE(FCapture->Messages.empty());
}

TEST_F(DevTree, PeriodIsWrittenWithAPointWhateverTheLocale) {
    // A locale whose decimal separator is a comma, for anything that formats through streams.
    struct TCommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The comma locale becomes global only around the save and is restored before any check runs.
    // The locale takes ownership of the facet allocated with new.
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new TCommaPunct));
    TRecTree tree;
    AddPort(tree)->SetPeriod(0.5);
    tree.SaveToFile(FileName());
    std::locale::global(old);
    EXPECT_NE(ReadFile().find("interval=\"0.5\""), std::string::npos);

    // A single comma works as the decimal point and exponents are accepted. More than one
    // separator, NaN, zero and hex fall back to the default of 1.0.
    struct {
        const char* Text;
        double Period;
    } const cases[] = {{"0.5", 0.5},  {"0,5", 0.5},   {" 25.5 ", 25.5}, {"3", 3.0},
                       {"1e-1", 0.1}, {"0,5,0", 1.0}, {"1.000,5", 1.0}, {"abc", 1.0},
                       {"", 1.0},     {"nan", 1.0},   {"0", 1.0},       {"0x10", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteFile(cHeader + "<port interval=\"" + c.Text + "\"/></DevTree>");
        TRecTree loaded;
        ASSERT_EQ(loaded.LoadFromFile(FileName()), tlLoaded);
        EXPECT_EQ(loaded.Port(0)->Period(), c.Period);
    }
}

// A missing file is not an error: tlNoFile, no ports added and no message.
TEST_F(DevTree, MissingFileLoadsNothingWithoutAMessage) {
    TRecTree tree;
    EXPECT_EQ(tree.LoadFromFile(FileName()), tlNoFile);
    EXPECT_EQ(tree.PortCount(), 0);
    EXPECT_TRUE(FCapture->Messages.empty());
}

TEST_F(DevTree, RejectedFilesLeaveTheTreeAsItWas) {
    // fileid must equal "kro.devtree" exactly, case included, or the result is tlInvalid with the
    // bare message. A file that fails to parse gives tlMalformed, and its message goes on with the
    // path and a detail. Either way the tree keeps its port, stays modified, sends nothing to the
    // window and logs an error that names the file.
    struct {
        const char* What;
        std::string Text;
        TTreeLoad Result;
    } const cases[] = {
        {"other fileid", "<DevTree fileid=\"kro.devtre\"><port name=\"X\"/></DevTree>", tlInvalid},
        {"fileid in upper case", "<DevTree fileid=\"KRO.DEVTREE\"><port/></DevTree>", tlInvalid},
        {"no fileid", "<?xml version=\"1.0\"?><DevTree rev=\"1\"><port/></DevTree>", tlInvalid},
        {"empty file", "", tlMalformed},
        {"declaration only", "<?xml version=\"1.0\"?>\r\n", tlMalformed},
        {"cut short", cHeader + "  <port name=\"P1\" timeout=\"10", tlMalformed},
        {"unclosed root", cHeader + "  <port name=\"X\"/>\r\n", tlMalformed},
        {"crossed tags", cHeader + "<port><dev></port></dev></DevTree>", tlMalformed},
        {"binary", std::string("\0\xFF\xFE\x01<\x80\x81", 7), tlMalformed},
        {"bad attribute", cHeader + "<port name=P1/></DevTree>", tlMalformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRecTree tree;
        TRecordingView view;
        AddPort(tree, "Mine");
        tree.SetViewTree(&view);
        FCapture->Messages.clear();
        FCapture->ClearLines();
        WriteFile(c.Text);
        EXPECT_EQ(tree.LoadFromFile(FileName()), c.Result);
        ASSERT_EQ(tree.PortCount(), 1);
        EXPECT_EQ(tree.Port(0)->Name(), "Mine");
        EXPECT_TRUE(tree.Modified()) << "nothing was loaded";
        EXPECT_TRUE(view.Calls.empty());
        ASSERT_EQ(FCapture->Messages.size(), 1u);
        if (c.Result == tlInvalid) {
            EXPECT_EQ(FCapture->Messages[0], "Invalid config file!");
        } else {
            EXPECT_EQ(FCapture->Messages[0].rfind("Invalid config file!\n" + FileName() + "\n", 0), 0u)
                << FCapture->Messages[0];
        }
        bool logged = false;
        for (const auto& line : FCapture->Lines())
            logged |= line.Kind == lkError && line.Msg.find(FileName()) != std::string::npos;
        EXPECT_TRUE(logged);
        tree.SetViewTree(nullptr);
    }
}

// A file that is not regular or is over 16 MB is refused before it is read, with tlMalformed and a
// message that names the reason. The symlink counts as not regular because it leads to a character
// device.
TEST_F(DevTree, WhatIsNoRegularFileOrTooLargeIsRefusedUnread) {
    struct TCase {
        const char* What;
        std::function<void(const std::string&)> Make;
        const char* Detail;
    };
    const TCase cases[] = {
        // A pipe would block the start until something writes to it.
        {"a pipe", [](const std::string& aName) { ASSERT_EQ(::mkfifo(aName.c_str(), 0600), 0); },
         "not a regular file"},
        // A device that never ends.
        {"a link to /dev/zero",
         [](const std::string& aName) { std::filesystem::create_symlink("/dev/zero", aName); },
         "not a regular file"},
        {"a folder", [](const std::string& aName) { std::filesystem::create_directory(aName); },
         "not a regular file"},
        {"more than 16 MB",
         [](const std::string& aName) {
             // 16u << 20 is 16,777,216 characters inside a comment, so the document is well-formed
             // and only its size can cause the refusal.
             std::string big = cHeader + "<!--" + std::string((16u << 20), 'x') + "--></DevTree>";
             TTempFolder::WriteAll(aName, big);
         },
         "larger than 16 MB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Clears whatever the previous case left at the path, such as a folder or a pipe, before
        // making the next one.
        std::filesystem::remove_all(FileName());
        c.Make(FileName());
        TRecTree tree;
        AddPort(tree, "Mine");
        FCapture->Messages.clear();
        EXPECT_EQ(tree.LoadFromFile(FileName()), tlMalformed);
        ASSERT_EQ(tree.PortCount(), 1);
        ASSERT_EQ(FCapture->Messages.size(), 1u);
        EXPECT_NE(FCapture->Messages[0].find(c.Detail), std::string::npos) << FCapture->Messages[0];
    }
    std::filesystem::remove_all(FileName());
}

// Port "A" and its device load, and then port "Throw" throws from LoadNode. The load returns
// tlMalformed, frees the failing port first and then A with its device, keeps "Mine", and shows
// the exception text in its message.
TEST_F(DevTree, ANodeThatFailsToLoadLeavesTheTreeAsItWas) {
    WriteFile(cHeader + "<port name=\"A\"><dev/></port><port name=\"Throw\"/></DevTree>");
    TRecTree tree;
    UseTestClasses(tree);
    AddPort(tree, "Mine");
    GNodeEvents.clear();
    EXPECT_EQ(tree.LoadFromFile(FileName()), tlMalformed);
    EXPECT_EQ(tree.PortCount(), 1);
    // Every node read before the failure is freed (the device has no name in the file).
    EXPECT_EQ(GNodeEvents, (std::vector<std::string>{"free Throw", "free A", "free "}));
    ASSERT_EQ(FCapture->Messages.size(), 1u);
    EXPECT_NE(FCapture->Messages[0].find("port cannot load"), std::string::npos);
}

// A folder at the file's path gives tlMalformed with one message and adds no ports.
TEST_F(DevTree, AFileThatCannotBeReadIsReported) {
    std::filesystem::create_directory(FileName());
    TRecTree tree;
    EXPECT_EQ(tree.LoadFromFile(FileName()), tlMalformed);
    EXPECT_EQ(FCapture->Messages.size(), 1u);
    EXPECT_EQ(tree.PortCount(), 0);
}

TEST_F(DevTree, AFailedSaveKeepsTheFileThatWasThere) {
    TRecTree tree;
    AddPort(tree);
    // A save into a folder that does not exist throws std::runtime_error.
    EXPECT_THROW(tree.SaveToFile(FTmp / "no-such-folder/KroTree.xml"), std::runtime_error);

    WriteFile("previous tree");
    // A non-empty folder sits where the temporary file would go, so the save throws and the
    // previous file keeps its text.
    std::filesystem::create_directory(FileName() + ".tmp/");
    TTempFolder::WriteAll(FileName() + ".tmp/blocker", "x");
    EXPECT_THROW(tree.SaveToFile(FileName()), std::runtime_error);
    EXPECT_EQ(ReadFile(), "previous tree");
}

// ---- attribute texts ------------------------------------------------------------------------------

TEST(DevTreeText, IntegersAndColours) {
    // The cases show how TryAttrToInt reads a number. Spaces around it are trimmed, a sign may
    // come first, and "$" or "0x" marks hex. Up to eight hex digits wrap into the 32-bit int, so
    // "$FFFFFFFF" gives -1. Decimal outside the int range, empty digits, trailing text and
    // fractions fail.
    struct {
        const char* Text;
        bool Ok;
        int Value;
    } const cases[] = {
        {"0", true, 0},
        {"  42 ", true, 42},
        {"-17", true, -17},
        {"+8", true, 8},
        {"$FF", true, 255},
        {"$00c0c0c0", true, 0xC0C0C0},
        {"0x1A", true, 26},
        {"$FFFFFFFF", true, -1},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"1.0", false, 0},
        {"--1", false, 0},
        {"0x", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // On failure the value must stay at this sentinel, 12345.
        int value = 12345;
        EXPECT_EQ(TryAttrToInt(c.Text, value), c.Ok);
        EXPECT_EQ(value, c.Ok ? c.Value : 12345);
    }
    uint32_t color = 0;
    // A colour may have its top bit set and is read as unsigned.
    EXPECT_TRUE(TryAttrToColor("$80000005", color));
    EXPECT_EQ(color, 0x80000005u);
    // A colour is always written as "$" plus eight uppercase hex digits, zero-padded.
    EXPECT_EQ(ColorToAttr(0x00C0C0C0), "$00C0C0C0");
    EXPECT_EQ(ColorToAttr(0xFFFFFFFF), "$FFFFFFFF");
    EXPECT_EQ(ColorToAttr(0xABCDEF), "$00ABCDEF");
}

TEST(DevTreeText, FloatsReadBackExactly) {
    // FloatToAttr writes enough digits for each value, including 1.0 / 3, to read back as the same
    // double, always with a point.
    for (const double v : {0.1, 0.5, 1.0, 2.5, 25.5, 1.0 / 3, 1e-7, 123456.789}) {
        const std::string text = FloatToAttr(v);
        EXPECT_EQ(text.find(','), std::string::npos);
        double back = 0;
        ASSERT_TRUE(TryAttrToFloat(text, back)) << text;
        EXPECT_EQ(back, v);
    }
    // Whole numbers are written without a fractional part.
    EXPECT_EQ(FloatToAttr(1.0), "1");
    EXPECT_EQ(FloatToAttr(0.5), "0.5");
}

TEST(DevTreeText, BareAmpersandsBecomeEntities) {
    // An ampersand is kept only when it starts a complete reference: a name that starts with a
    // letter, "#" with decimal digits, or "#x" with hex digits, each closed by ";". An uppercase
    // "#X" is escaped, as is any ampersand cut short by a space, by the end of the text or by a
    // missing ";".
    struct {
        const char* In;
        const char* Out;
    } const cases[] = {
        {"R&D", "R&amp;D"},
        {"&amp; &lt; &#10; &#x41; &#X41;", "&amp; &lt; &#10; &#x41; &amp;#X41;"},
        {"& &; &#; &#x; &1; &a b;", "&amp; &amp;; &amp;#; &amp;#x; &amp;1; &amp;a b;"},
        {"end&", "end&amp;"},
        {"&&amp;", "&amp;&amp;"},
        {"no ampersand", "no ampersand"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeBareAmpersands(c.In), c.Out) << c.In;
}

} // namespace
