// The device tree: the root (TRecTree) holds the ports (TRecPort), each port the devices
// (TRecDevice) reached through it. The link layer and the recorder are subclasses of these node
// classes, so the same tree describes the configuration, owns the live link and device objects,
// carries their state texts and colours for the device tree window, and is what the device tree
// file "KroTree.xml" stores.
//
// Ownership: a node owns its children and frees them first to last when it is freed.
//
// Threads: the tree is built and edited in the main thread only. A port's devices are walked by its
// linker and serial threads while it is open, so the tree refuses to add or remove a device of an
// open port (and closes a port before it removes it). State changes (SetNotice, SetState,
// SetActive) may come from a linker thread or a serial reader thread as well; the notice text and
// colour are guarded, the active flag and the device state are atomic.
#pragma once

#include "uAsyncFile.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A colour as 0x00BBGGRR: red in the low byte.
using TColor = std::uint32_t;
inline constexpr TColor clSilver = 0x00C0C0C0;
inline constexpr TColor clGray = 0x00808080;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clGreen = 0x00008000;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clSkyBlue = 0x00F0CAA6;

// Which colour GetColor returns: the background of the state text, or the device's own colour.
enum TNodeColor { ncNodeBack, ncDevBack };

enum TDevState { dsOffline, dsDisabled, dsSync, dsSample, dsTimeout, dsBreak };

class TRecNode;
class TRecPort;
class TRecDevice;
class TRecTree;
// The window that receives the device events of the recorders (defined by the recorder unit);
// the tree only keeps the digit view of multi-device mode for them.
class TDeviceEventSink;

// The device tree window's side of the tree.
//
// Structural calls (NodeAdding … NodeRemoved, ExpandNode, ExpandAll, NodeChanged) come from the
// main thread: the tree is edited only there. NodeAdded reports a node together with the children
// it already has (a loaded port arrives with its devices).
//
// NoticeChanged comes from whichever thread changed the node's state text: a linker thread or a
// serial reader thread while acquisition runs, the main thread otherwise. The window must hand it
// over to its own thread and there check that the node is still one of its rows before reading it
// (Notice and GetColor are safe to read from the main thread at any time). It is also called for
// nodes the window does not show (a device under construction, the port of single-device mode):
// the window ignores those.
class TDevTreeObserver {
public:
    virtual ~TDevTreeObserver() = default;
    // aParent is about to get a child at aIndex.
    virtual void NodeAdding(TRecNode* /*aParent*/, int /*aIndex*/) {}
    virtual void NodeAdded(TRecNode* /*aNode*/) {}
    // aNode and its children are about to leave the tree (the tree itself: it is being freed, every
    // row goes).
    virtual void NodeRemoving(TRecNode* /*aNode*/) {}
    // The child that stood at aIndex of aParent has left the tree and is freed.
    virtual void NodeRemoved(TRecNode* /*aParent*/, int /*aIndex*/) {}
    // Caption or settings of aNode were edited.
    virtual void NodeChanged(TRecNode* /*aNode*/) {}
    virtual void NoticeChanged(TRecNode* /*aNode*/) {}
    virtual void ExpandNode(TRecNode* /*aNode*/, bool /*aExpand*/) {}
    virtual void ExpandAll(bool /*aExpand*/) {}
};

class TRecNode {
public:
    // A node without children, not shown, inactive, on silver.
    explicit TRecNode(TRecNode* aParent);
    // Frees every child, first to last.
    virtual ~TRecNode();
    TRecNode(const TRecNode&) = delete;
    TRecNode& operator=(const TRecNode&) = delete;

    virtual std::string GetCaption() const;
    virtual void SetActive(bool aValue);
    // Writes the node's attributes into aItem, an element the caller has created.
    virtual void SaveNode(pugi::xml_node aItem) const;
    virtual void LoadNode(const pugi::xml_node& aItem);
    virtual TColor GetColor(TNodeColor aKind) const;
    // Refreshes the notice of every child (and, in subclasses, the node's own).
    virtual void Update();

    const std::string& Name() const { return FName; }
    void SetName(const std::string& aName) { FName = aName; }
    std::string Caption() const { return GetCaption(); }
    std::string Notice() const;
    TRecNode* Parent() const { return FParent; }
    bool Active() const { return FActive.load(); }
    // An opaque handle of the node's row that the device tree window may keep here; main thread.
    void* ViewNode() const { return FViewNode; }
    void SetViewNode(void* aViewNode) { FViewNode = aViewNode; }

    int Count() const { return static_cast<int>(FList.size()); }
    TRecNode* GetItem(int aIndex) const; // asserts 0 <= aIndex < Count
    int GetIndex() const;                // own position in the parent's list, -1 for the root
    int IndexOf(const TRecNode* aItem) const;
    // The first child whose name equals aName exactly, or none.
    TRecNode* FindByName(const std::string& aName) const;
    // aPrefix followed by the first number, from Count + 1 on, that no child has as its name.
    std::string GetNewName(const std::string& aPrefix) const;
    // The tree that this node hangs in (itself for the tree), or none.
    TRecTree* GetTree() const;

    // Sets the state text and its colour, logs the text, and tells the tree window.
    void SetNotice(TColor aColor, const std::string& aText);
    // A log line with the node's name as its source.
    void Log(int aId, const std::string& aText, TLogKind aKind) const;

protected:
    // The tree adds and removes the children of its ports.
    friend class TRecTree;

    // Appends a child (no checks, no view update); returns its index.
    int Add(std::unique_ptr<TRecNode> aItem);
    // Takes a child out of the list without freeing it.
    std::unique_ptr<TRecNode> Extract(int aIndex);
    // Frees the children, first to last. Subclasses whose children rely on them call it from their
    // own destructor.
    void FreeChildren();
    void NotifyView(void (TDevTreeObserver::*aCall)(TRecNode*));

    std::vector<std::unique_ptr<TRecNode>> FList;
    std::string FName;
    TRecNode* FParent;
    void* FViewNode = nullptr;
    std::atomic<bool> FActive{false};

private:
    mutable std::mutex FNoticeLock; // FNotice and FNodeBack
    std::string FNotice;
    TColor FNodeBack = clSilver;
};

class TRecDevice : public TRecNode {
public:
    // With a parent, named "D" and the parent's first free number; the defaults; then the notice
    // of the offline state.
    explicit TRecDevice(TRecNode* aParent);

    std::string GetCaption() const override; // name + "[" + address + "]"
    void SaveNode(pugi::xml_node aItem) const override;
    void LoadNode(const pugi::xml_node& aItem) override;
    TColor GetColor(TNodeColor aKind) const override;
    // Children first, then the notice of the state.
    void Update() override;

    int Addr() const { return FAddr; }
    void SetAddr(int aValue) { FAddr = aValue; }
    int Interval() const { return FInterval; }
    void SetInterval(int aValue) { FInterval = aValue; }
    int BreakAct() const { return FBreakAct; }
    void SetBreakAct(int aValue) { FBreakAct = aValue; }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor aValue) { FBackColor = aValue; }
    TDevState State() const { return FDevState.load(); }
    // Stores a different state and refreshes the notice.
    void SetState(TDevState aValue);

protected:
    int FAddr = 1;
    int FInterval = 1; // record interval in seconds
    std::atomic<TDevState> FDevState{dsOffline};
    TColor FBackColor = clSilver;
    int FBreakAct = 0;
};

class TRecPort : public TRecNode {
public:
    // With a parent, named "P" and the parent's first free number; the defaults.
    explicit TRecPort(TRecNode* aParent);

    // Serial "P1[COM1, 9600, N, 8, 1]", TCP "P1[host:502]".
    std::string GetCaption() const override;
    void SaveNode(pugi::xml_node aItem) const override;
    // Reads the port's attributes, then creates, adds and loads one device of the tree's device
    // class per child element.
    void LoadNode(const pugi::xml_node& aItem) override;
    // Children first, then "Port is opened." or "Port is closed." by the active flag.
    void Update() override;

    int DeviceCount() const { return Count(); }
    TRecDevice* Device(int aIndex) const;
    // The first device at aAddr, or none. An address above 255 is never found.
    TRecDevice* FindByAddr(uint8_t aAddr) const;
    void SetDevicesActive(bool aValue);

    int Timeout() const { return FTimeout; }
    void SetTimeout(int aValue) { FTimeout = aValue; }
    double Period() const { return FPeriod; }
    void SetPeriod(double aValue) { FPeriod = aValue; }
    int Delay() const { return FDelay; }
    void SetDelay(int aValue) { FDelay = aValue; }
    bool UseTcp() const { return FUseTcp; }
    void SetUseTcp(bool aValue) { FUseTcp = aValue; }
    const std::string& ComName() const { return FComName; }
    void SetComName(const std::string& aValue) { FComName = aValue; }
    int Baudrate() const { return FBaudrate; }
    void SetBaudrate(int aValue) { FBaudrate = aValue; }
    int Parity() const { return FParity; } // 0 none, 1 odd, 2 even
    void SetParity(int aValue) { FParity = aValue; }
    int StopBit() const { return FStopBit; } // 0: 1, 1: 1.5, 2: 2 stop bits
    void SetStopBit(int aValue) { FStopBit = aValue; }
    int DevPort() const { return FDevPort; }
    void SetDevPort(int aValue) { FDevPort = aValue; }
    const std::string& DevHost() const { return FDevHost; }
    void SetDevHost(const std::string& aValue) { FDevHost = aValue; }

protected:
    int FTimeout = 1000;  // reply time-out in ms
    double FPeriod = 1.0; // poll period in seconds
    int FDelay = 500;     // communication delay in ms, stored and edited only
    bool FUseTcp = false;
    std::string FComName;
    int FBaudrate = 9600;
    int FParity = 0;
    int FStopBit = 0;
    int FDevPort = 502;
    std::string FDevHost;
};

// Node classes by name. The tree creates its ports and devices through the class it has been
// given (PortCls, DeviceCls); the link and recorder units register theirs at start-up:
//   RegisterPortClass<TModbusLinker>("TModbusLinker");
// "TRecPort" and "TRecDevice" are always registered, and stand in for a name not (yet) registered.
using TPortFactory = std::function<std::unique_ptr<TRecPort>(TRecNode* aParent)>;
using TDeviceFactory = std::function<std::unique_ptr<TRecDevice>(TRecNode* aParent)>;
void RegisterPortClass(const std::string& aClassName, TPortFactory aFactory);
void RegisterDeviceClass(const std::string& aClassName, TDeviceFactory aFactory);
bool IsPortClassRegistered(const std::string& aClassName);
bool IsDeviceClassRegistered(const std::string& aClassName);
std::unique_ptr<TRecPort> CreatePortOfClass(const std::string& aClassName, TRecNode* aParent);
std::unique_ptr<TRecDevice> CreateDeviceOfClass(const std::string& aClassName, TRecNode* aParent);

template <class T>
void RegisterPortClass(const std::string& aClassName) {
    RegisterPortClass(aClassName, [](TRecNode* aParent) { return std::make_unique<T>(aParent); });
}
template <class T>
void RegisterDeviceClass(const std::string& aClassName) {
    RegisterDeviceClass(aClassName, [](TRecNode* aParent) { return std::make_unique<T>(aParent); });
}

// What LoadFromFile did.
enum TTreeLoad {
    tlLoaded,   // the ports of the file were added
    tlNoFile,   // no such file: nothing to load
    tlInvalid,  // not a device tree file ("fileid"): nothing loaded
    tlMalformed // not readable as XML, or a node failed to load: nothing loaded
};

class TRecTree : public TRecNode {
public:
    TRecTree();
    ~TRecTree() override;

    int PortCount() const { return Count(); }
    TRecPort* Port(int aIndex) const;

    // A new port or device of the tree's classes, not yet in the tree.
    std::unique_ptr<TRecPort> CreatePort();
    std::unique_ptr<TRecDevice> CreateDevice(TRecPort* aPort);

    // Appends aPort and shows it; the tree is modified. A port that is open already is refused
    // ("port is open!").
    TRecPort* AddPort(std::unique_ptr<TRecPort> aPort);
    // Appends aDev, created with aPort as its parent ("parent port not equal!" otherwise), shows it
    // and expands the port's row; the tree is modified. Refused while aPort is open ("port is
    // open!"): its threads walk its devices. A refused device is freed.
    TRecDevice* AddDevice(TRecPort* aPort, std::unique_ptr<TRecDevice> aDev);
    // Closes the port at aIndex when it is open (its threads end and nothing posted reaches its
    // devices any more), then removes and frees it with its devices; the tree is modified.
    void DelPort(int aIndex);
    // Removes and frees aDev; the tree is modified. Refused while its port is open ("port is open!").
    void DelDevice(TRecDevice* aDev);
    // A port's or device's settings were edited (dialogs): the tree is modified, the row repaints.
    void NodeEdited(TRecNode* aNode);
    void ExpandTree(bool aValue);

    // Every port, in order, then the tree itself: the tree's Active tells whether acquisition runs.
    // A port that fails does not keep the others from following; the first failure is raised
    // afterwards.
    void SetPortsActive(bool aValue);
    // Port 0, created (of PortCls, without a row) when there is none: the port of single-device mode.
    TRecPort* GetSinglePort();
    TRecPort* SinglePort() { return GetSinglePort(); }

    // Adds the ports of a device tree file to the tree (ports already there stay); see TTreeLoad.
    // A rejected file is told to the user ("Invalid config file!") and in the log, and leaves the
    // tree as it was.
    TTreeLoad LoadFromFile(const std::string& aFileName);
    // Writes the tree, replacing the file; raises std::runtime_error when it cannot be written.
    // The modified flag stays as it is.
    void SaveToFile(const std::string& aFileName) const;

    TDevTreeObserver* ViewTree() const { return FViewTree.load(); }
    // The window that shows the tree; a window clears it (nullptr) before it goes.
    void SetViewTree(TDevTreeObserver* aView) { FViewTree.store(aView); }
    bool Modified() const { return FModified; }
    void SetModified(bool aValue) { FModified = aValue; }
    const std::string& PortCls() const { return FPortCls; }
    void SetPortCls(const std::string& aClassName) { FPortCls = aClassName; }
    const std::string& DeviceCls() const { return FDeviceCls; }
    void SetDeviceCls(const std::string& aClassName) { FDeviceCls = aClassName; }
    TDeviceEventSink* ChList() const { return FChList.load(); }
    void SetChList(TDeviceEventSink* aChList) { FChList.store(aChList); }

private:
    void AppendPort(std::unique_ptr<TRecPort> aPort);
    std::vector<std::unique_ptr<TRecPort>> ReadPorts(const pugi::xml_node& aRoot);

    std::atomic<TDevTreeObserver*> FViewTree{nullptr};
    bool FModified = false;
    std::string FPortCls = "TRecPort";
    std::string FDeviceCls = "TRecDevice";
    std::atomic<TDeviceEventSink*> FChList{nullptr};
};

// The one tree of the station, from CreateRecTree to FreeRecTree (both in the main thread).
TRecTree& RecTree(); // asserts that it exists
bool RecTreeExists();
void CreateRecTree(); // a tree that exists already stays
void FreeRecTree();   // nothing when there is none

// "KroTree.xml" in the application folder.
std::string DevTreeFileName();

// A name the dialogs accept for a port or a device: it names a folder of the recordings below the
// data folder, so it is not empty, not made of dots only ("." and ".."), and holds no "/", no
// backslash and no control character. The dialogs trim a name before they judge it.
bool IsValidNodeName(const std::string& aName);
