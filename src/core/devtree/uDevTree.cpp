#include "uDevTree.h"

#include "DevTreeText.h"
#include "uAppUtils.h"
#include "uAssert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// Log ids of this unit, printed as four hexadecimal digits.
constexpr int cLogNotice = 0x2748;
constexpr int cLogInvalidFile = 0x2749;
constexpr int cLogMalformedFile = 0x274A;
constexpr int cLogPortFailed = 0x274B;

// The largest device tree file read: some 80,000 recorders.
constexpr uintmax_t cMaxTreeFileSize = 16u << 20;
const char* const cTreeIdent = "TRecTree";

const char* const cFileId = "kro.devtree";

// The refusal to change the devices of a port whose threads walk them.
const char* const cPortOpen = "port is open!";

// ---- node classes by name ----

// The factories of one kind of node by class name; the plain node class is always there and
// stands in for a name not registered.
template <class TNode>
class TNodeClasses {
public:
    using TFactory = std::function<std::unique_ptr<TNode>(TRecNode*)>;

    explicit TNodeClasses(const char* aBaseName) : FBaseName(aBaseName) {}

    void Register(const std::string& aClassName, TFactory aFactory) {
        std::lock_guard<std::mutex> lock(FLock);
        FFactories[aClassName] = std::move(aFactory);
    }
    bool IsRegistered(const std::string& aClassName) {
        std::lock_guard<std::mutex> lock(FLock);
        return aClassName == FBaseName || FFactories.count(aClassName) != 0;
    }
    std::unique_ptr<TNode> Create(const std::string& aClassName, TRecNode* aParent) {
        TFactory factory;
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (const auto it = FFactories.find(aClassName); it != FFactories.end())
                factory = it->second;
        }
        // Outside the lock: a constructor may create nodes of its own (a single link its device).
        return factory ? factory(aParent) : std::make_unique<TNode>(aParent);
    }

private:
    const std::string FBaseName;
    std::mutex FLock;
    std::map<std::string, TFactory> FFactories;
};

TNodeClasses<TRecPort>& PortClasses() {
    static TNodeClasses<TRecPort> classes("TRecPort");
    return classes;
}

TNodeClasses<TRecDevice>& DeviceClasses() {
    static TNodeClasses<TRecDevice> classes("TRecDevice");
    return classes;
}

// ---- attribute helpers ----

void SetAttr(pugi::xml_node aItem, const char* aName, const std::string& aValue) {
    aItem.append_attribute(aName).set_value(aValue.c_str());
}
void SetAttr(pugi::xml_node aItem, const char* aName, int aValue) {
    SetAttr(aItem, aName, std::to_string(aValue));
}

// Each reader keeps the current value when the attribute is missing or not a number.
void ReadAttr(const pugi::xml_node& aItem, const char* aName, int& aValue) {
    if (const auto attr = aItem.attribute(aName))
        TryAttrToInt(attr.value(), aValue);
}

// Like ReadAttr, but only values within [aMin, aMax] are taken.
void ReadAttr(const pugi::xml_node& aItem, const char* aName, int& aValue, int aMin, int aMax) {
    int value = aValue;
    ReadAttr(aItem, aName, value);
    if (value >= aMin && value <= aMax)
        aValue = value;
}

// The writer's output with CR LF line ends. Every line break of the document is one that the
// writer puts between elements: line breaks inside attribute values are written as references.
//
// The file's layout writes the quote, less-than and greater-than signs of attribute values as
// decimal character references (&#34; &#60; &#62;, like CR and LF: &#13; &#10;), and the ampersand
// as &amp;. The tree has no element text, so every entity the XML writer puts out belongs to an
// attribute value and is rewritten here.
class TCrLfWriter : public pugi::xml_writer {
public:
    void write(const void* aData, size_t aSize) override {
        FRaw.append(static_cast<const char*>(aData), aSize);
    }
    std::string Text() const {
        static const std::pair<std::string_view, std::string_view> cRefs[] = {
            {"&quot;", "&#34;"}, {"&lt;", "&#60;"},  {"&gt;", "&#62;"},
            {"&#xD;", "&#13;"},  {"&#xA;", "&#10;"}, {"&#13;", "&#13;"},
            {"&#10;", "&#10;"},  {"&amp;", "&amp;"}, {"&apos;", "&#39;"}};
        std::string out;
        out.reserve(FRaw.size() + FRaw.size() / 32);
        // Inside an attribute value (the writer quotes values with '"' and escapes any in them).
        bool inValue = false;
        for (size_t i = 0; i < FRaw.size(); ++i) {
            const char c = FRaw[i];
            if (c == '"') {
                inValue = !inValue;
            } else if (c == '&') {
                const std::string_view rest(FRaw.data() + i, FRaw.size() - i);
                bool done = false;
                for (const auto& [from, to] : cRefs)
                    if (rest.substr(0, from.size()) == from) {
                        out += to;
                        i += from.size() - 1;
                        done = true;
                        break;
                    }
                if (done)
                    continue;
            } else if (c == '>' && inValue) {
                out += "&#62;";
                continue;
            } else if (c == '\n') {
                out += '\r';
            }
            out += c;
        }
        return out;
    }

private:
    std::string FRaw;
};

// Writes aText to a file beside aFileName and renames it over aFileName, so that a failed or
// interrupted write never leaves a truncated tree behind.
void ReplaceFile(const std::string& aFileName, const std::string& aText) {
    const std::string tmpName = aFileName + ".tmp";
    std::FILE* f = std::fopen(tmpName.c_str(), "wb");
    if (!f)
        throw std::runtime_error("Cannot create file " + tmpName + ": " + std::strerror(errno));
    const bool written = std::fwrite(aText.data(), 1, aText.size(), f) == aText.size();
    const int err = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(tmpName.c_str());
        throw std::runtime_error("Cannot write file " + tmpName + ": " +
                                 std::strerror(written ? errno : err));
    }
    std::error_code ec;
    std::filesystem::rename(tmpName, aFileName, ec);
    if (ec) {
        std::remove(tmpName.c_str());
        throw std::runtime_error("Cannot replace file " + aFileName + ": " + ec.message());
    }
}

// Reads at most cMaxTreeFileSize + 1 bytes.
bool ReadWholeFile(const std::string& aFileName, std::string& aText) {
    std::ifstream in(aFileName, std::ios::binary);
    if (!in)
        return false;
    aText.resize(cMaxTreeFileSize + 1);
    in.read(aText.data(), static_cast<std::streamsize>(aText.size()));
    if (in.bad())
        return false;
    aText.resize(static_cast<size_t>(in.gcount()));
    return true;
}

struct TStateNotice {
    TColor Color;
    const char* Text;
};

// The notice of each device state, in the order of TDevState.
const TStateNotice cStateNotices[] = {
    {clYellow, N_("Deice is not sync.")},    {clGray, N_("Device Disabled.")},
    {clYellow, N_("Deice is in sync.")},     {clGreen, N_("Deice is Sampling.")},
    {clYellow, N_("Communication timout!")}, {clYellow, N_("Deice is break.")},
};

std::unique_ptr<TRecTree> GRecTree;

} // namespace

// ---------------------------------------------------------------------------------------------
// TRecNode

TRecNode::TRecNode(TRecNode* aParent) : FParent(aParent) {}

TRecNode::~TRecNode() {
    FreeChildren();
}

void TRecNode::FreeChildren() {
    // First to last; the children are taken out of the list before they are freed, so that none
    // sees itself in the list while it goes (and taking them out costs no shifting of the rest).
    while (!FList.empty()) {
        std::vector<std::unique_ptr<TRecNode>> items;
        items.swap(FList);
        for (auto& item : items)
            item.reset();
    }
}

std::string TRecNode::GetCaption() const {
    return FName;
}

void TRecNode::SetActive(bool aValue) {
    FActive.store(aValue);
}

void TRecNode::SaveNode(pugi::xml_node aItem) const {
    SetAttr(aItem, "name", FName);
}

void TRecNode::LoadNode(const pugi::xml_node& aItem) {
    FName = aItem.attribute("name").value();
}

TColor TRecNode::GetColor(TNodeColor aKind) const {
    if (aKind == ncDevBack)
        return clSilver;
    std::lock_guard<std::mutex> lock(FNoticeLock);
    return FNodeBack;
}

void TRecNode::Update() {
    for (auto& item : FList)
        item->Update();
}

std::string TRecNode::Notice() const {
    std::lock_guard<std::mutex> lock(FNoticeLock);
    return FNotice;
}

TRecNode* TRecNode::GetItem(int aIndex) const {
    Assert(aIndex >= 0 && aIndex < Count(), "List index out of bounds (" + std::to_string(aIndex) + ")");
    return FList[static_cast<size_t>(aIndex)].get();
}

int TRecNode::IndexOf(const TRecNode* aItem) const {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == aItem)
            return static_cast<int>(i);
    return -1;
}

int TRecNode::GetIndex() const {
    return FParent ? FParent->IndexOf(this) : -1;
}

TRecNode* TRecNode::FindByName(const std::string& aName) const {
    for (const auto& item : FList)
        if (item->FName == aName)
            return item.get();
    return nullptr;
}

namespace {
// While a tree file is read, every node gets its name from the file right after it is made: the
// search for a free name (which would look at every sibling, for every node) is skipped.
thread_local int tNamesFromFile = 0;
struct TNamesFromFile {
    TNamesFromFile() { ++tNamesFromFile; }
    ~TNamesFromFile() { --tNamesFromFile; }
};
} // namespace

std::string TRecNode::GetNewName(const std::string& aPrefix) const {
    if (tNamesFromFile > 0)
        return aPrefix + std::to_string(Count() + 1);
    for (int n = Count() + 1;; ++n) {
        std::string name = aPrefix + std::to_string(n);
        if (!FindByName(name))
            return name;
    }
}

TRecTree* TRecNode::GetTree() const {
    const TRecNode* node = this;
    while (node->FParent)
        node = node->FParent;
    return dynamic_cast<TRecTree*>(const_cast<TRecNode*>(node));
}

void TRecNode::SetNotice(TColor aColor, const std::string& aText) {
    {
        std::lock_guard<std::mutex> lock(FNoticeLock);
        FNodeBack = aColor;
        FNotice = aText;
    }
    Log(cLogNotice, aText, lkInfo);
    NotifyView(&TDevTreeObserver::NoticeChanged);
}

void TRecNode::Log(int aId, const std::string& aText, TLogKind aKind) const {
    LogEvent(aId, FName, aKind, aText);
}

int TRecNode::Add(std::unique_ptr<TRecNode> aItem) {
    FList.push_back(std::move(aItem));
    return Count() - 1;
}

std::unique_ptr<TRecNode> TRecNode::Extract(int aIndex) {
    Assert(aIndex >= 0 && aIndex < Count(), "List index out of bounds (" + std::to_string(aIndex) + ")");
    std::unique_ptr<TRecNode> item = std::move(FList[static_cast<size_t>(aIndex)]);
    FList.erase(FList.begin() + aIndex);
    return item;
}

void TRecNode::NotifyView(void (TDevTreeObserver::*aCall)(TRecNode*)) {
    if (const TRecTree* tree = GetTree())
        if (TDevTreeObserver* view = tree->ViewTree())
            (view->*aCall)(this);
}

// ---------------------------------------------------------------------------------------------
// TRecDevice

TRecDevice::TRecDevice(TRecNode* aParent) : TRecNode(aParent) {
    if (aParent)
        FName = aParent->GetNewName("D");
    const TStateNotice& notice = cStateNotices[dsOffline];
    SetNotice(notice.Color, TranslateText(notice.Text));
}

std::string TRecDevice::GetCaption() const {
    return FName + "[" + std::to_string(FAddr) + "]";
}

void TRecDevice::SaveNode(pugi::xml_node aItem) const {
    TRecNode::SaveNode(aItem);
    SetAttr(aItem, "addr", FAddr);
    SetAttr(aItem, "interval", FInterval);
    SetAttr(aItem, "backColor", ColorToAttr(FBackColor));
    SetAttr(aItem, "disabled", State() == dsDisabled ? 1 : 0);
    SetAttr(aItem, "breakAct", FBreakAct);
}

void TRecDevice::LoadNode(const pugi::xml_node& aItem) {
    TRecNode::LoadNode(aItem);
    ReadAttr(aItem, "addr", FAddr);
    // The recorder advances its recording by whole intervals: an interval below one second would
    // write a row on every pass of the linker thread.
    ReadAttr(aItem, "interval", FInterval, 1, std::numeric_limits<int>::max());
    ReadAttr(aItem, "breakAct", FBreakAct);
    if (const auto attr = aItem.attribute("backColor"))
        TryAttrToColor(attr.value(), FBackColor);
    int disabled = 0;
    ReadAttr(aItem, "disabled", disabled);
    if (disabled != 0)
        SetState(dsDisabled);
}

TColor TRecDevice::GetColor(TNodeColor aKind) const {
    if (aKind == ncDevBack)
        return FBackColor;
    if (State() == dsDisabled)
        return clGray;
    return TRecNode::GetColor(aKind);
}

void TRecDevice::SetState(TDevState aValue) {
    if (FDevState.exchange(aValue) != aValue)
        Update();
}

void TRecDevice::Update() {
    TRecNode::Update();
    const TDevState state = State();
    if (static_cast<int>(state) < 0 || static_cast<int>(state) > dsBreak)
        return;
    const TStateNotice& notice = cStateNotices[state];
    SetNotice(notice.Color, TranslateText(notice.Text));
}

// ---------------------------------------------------------------------------------------------
// TRecPort

TRecPort::TRecPort(TRecNode* aParent) : TRecNode(aParent) {
    if (aParent)
        FName = aParent->GetNewName("P");
}

std::string TRecPort::GetCaption() const {
    if (FUseTcp)
        return FName + "[" + FDevHost + ":" + std::to_string(FDevPort) + "]";
    static const char* const parities[] = {"N", "O", "E"};
    static const char* const stopBits[] = {"1", "1.5", "2"};
    // A value the dialogs never set shows as its number.
    const std::string parity = FParity >= 0 && FParity <= 2 ? parities[FParity] : std::to_string(FParity);
    const std::string stopBit =
        FStopBit >= 0 && FStopBit <= 2 ? stopBits[FStopBit] : std::to_string(FStopBit);
    return FName + "[" + FComName + ", " + std::to_string(FBaudrate) + ", " + parity + ", 8, " + stopBit +
           "]";
}

void TRecPort::SaveNode(pugi::xml_node aItem) const {
    TRecNode::SaveNode(aItem);
    SetAttr(aItem, "timeout", FTimeout);
    SetAttr(aItem, "interval", FloatToAttr(FPeriod));
    SetAttr(aItem, "delay", FDelay);
    SetAttr(aItem, "useTcp", FUseTcp ? 1 : 0);
    SetAttr(aItem, "comName", FComName);
    SetAttr(aItem, "baudrate", FBaudrate);
    SetAttr(aItem, "parity", FParity);
    SetAttr(aItem, "stopBit", FStopBit);
    SetAttr(aItem, "devHost", FDevHost);
    SetAttr(aItem, "devPort", FDevPort);
    for (int i = 0; i < DeviceCount(); ++i)
        Device(i)->SaveNode(aItem.append_child("dev"));
}

void TRecPort::LoadNode(const pugi::xml_node& aItem) {
    TRecNode::LoadNode(aItem);
    FComName = aItem.attribute("comName").value();
    FDevHost = aItem.attribute("devHost").value();
    ReadAttr(aItem, "timeout", FTimeout);
    ReadAttr(aItem, "delay", FDelay);
    ReadAttr(aItem, "baudrate", FBaudrate);
    // Parity and stop bits index the station's lists; other values were never written by it.
    ReadAttr(aItem, "parity", FParity, 0, 2);
    ReadAttr(aItem, "stopBit", FStopBit, 0, 2);
    ReadAttr(aItem, "devPort", FDevPort);
    double period = 0;
    if (TryAttrToFloat(aItem.attribute("interval").value(), period) && period > 0)
        FPeriod = period;
    int useTcp = FUseTcp ? 1 : 0;
    ReadAttr(aItem, "useTcp", useTcp);
    FUseTcp = useTcp != 0;

    TRecTree* tree = GetTree();
    for (const pugi::xml_node item : aItem.children()) {
        if (item.type() != pugi::node_element)
            continue;
        std::unique_ptr<TRecDevice> dev =
            tree ? tree->CreateDevice(this) : std::make_unique<TRecDevice>(this);
        TRecDevice* added = dev.get();
        // The port is not in the tree's window yet: the window takes it with its devices.
        Add(std::move(dev));
        added->LoadNode(item);
    }
}

void TRecPort::Update() {
    TRecNode::Update();
    if (Active())
        SetNotice(clSkyBlue, TranslateText("Port is opened."));
    else
        SetNotice(clSilver, TranslateText("Port is closed."));
}

TRecDevice* TRecPort::Device(int aIndex) const {
    return static_cast<TRecDevice*>(GetItem(aIndex));
}

TRecDevice* TRecPort::FindByAddr(uint8_t aAddr) const {
    for (int i = 0; i < DeviceCount(); ++i)
        if (Device(i)->Addr() == aAddr)
            return Device(i);
    return nullptr;
}

void TRecPort::SetDevicesActive(bool aValue) {
    for (int i = 0; i < DeviceCount(); ++i)
        Device(i)->SetActive(aValue);
}

// ---------------------------------------------------------------------------------------------
// Node classes by name

void RegisterPortClass(const std::string& aClassName, TPortFactory aFactory) {
    PortClasses().Register(aClassName, std::move(aFactory));
}

void RegisterDeviceClass(const std::string& aClassName, TDeviceFactory aFactory) {
    DeviceClasses().Register(aClassName, std::move(aFactory));
}

bool IsPortClassRegistered(const std::string& aClassName) {
    return PortClasses().IsRegistered(aClassName);
}

bool IsDeviceClassRegistered(const std::string& aClassName) {
    return DeviceClasses().IsRegistered(aClassName);
}

std::unique_ptr<TRecPort> CreatePortOfClass(const std::string& aClassName, TRecNode* aParent) {
    return PortClasses().Create(aClassName, aParent);
}

std::unique_ptr<TRecDevice> CreateDeviceOfClass(const std::string& aClassName, TRecNode* aParent) {
    return DeviceClasses().Create(aClassName, aParent);
}

// ---------------------------------------------------------------------------------------------
// TRecTree

TRecTree::TRecTree() : TRecNode(nullptr) {}

TRecTree::~TRecTree() {
    // A window still showing the tree lets go of its rows now (windows unregister before they go);
    // the ports then close their links while the tree is whole, telling no window.
    if (TDevTreeObserver* view = FViewTree.exchange(nullptr))
        view->NodeRemoving(this);
    FChList.store(nullptr);
    FreeChildren();
}

TRecPort* TRecTree::Port(int aIndex) const {
    return static_cast<TRecPort*>(GetItem(aIndex));
}

std::unique_ptr<TRecPort> TRecTree::CreatePort() {
    return CreatePortOfClass(FPortCls, this);
}

std::unique_ptr<TRecDevice> TRecTree::CreateDevice(TRecPort* aPort) {
    return CreateDeviceOfClass(FDeviceCls, aPort);
}

void TRecTree::AppendPort(std::unique_ptr<TRecPort> aPort) {
    TDevTreeObserver* view = ViewTree();
    if (view)
        view->NodeAdding(this, Count());
    TRecNode* port = aPort.get();
    Add(std::move(aPort));
    if (view)
        view->NodeAdded(port);
}

TRecPort* TRecTree::AddPort(std::unique_ptr<TRecPort> aPort) {
    Assert(aPort != nullptr, "no port to add!");
    Assert(!aPort->Active(), cPortOpen);
    TRecPort* port = aPort.get();
    AppendPort(std::move(aPort));
    FModified = true;
    return port;
}

TRecDevice* TRecTree::AddDevice(TRecPort* aPort, std::unique_ptr<TRecDevice> aDev) {
    Assert(aPort != nullptr && aDev != nullptr && aDev->Parent() == aPort, "parent port not equal!");
    Assert(!aPort->Active(), cPortOpen);
    TDevTreeObserver* view = ViewTree();
    if (view)
        view->NodeAdding(aPort, aPort->Count());
    TRecDevice* dev = aDev.get();
    static_cast<TRecNode*>(aPort)->Add(std::move(aDev));
    FModified = true;
    if (view) {
        view->NodeAdded(dev);
        view->ExpandNode(aPort, true);
    }
    return dev;
}

void TRecTree::DelPort(int aIndex) {
    TRecPort* port = Port(aIndex);
    // Closing joins the port's threads and drops what they posted, before any of its devices goes.
    if (port->Active())
        port->SetActive(false);
    if (TDevTreeObserver* view = ViewTree())
        view->NodeRemoving(port);
    std::unique_ptr<TRecNode> item = Extract(aIndex);
    FModified = true;
    item.reset();
    if (TDevTreeObserver* view = ViewTree())
        view->NodeRemoved(this, aIndex);
}

void TRecTree::DelDevice(TRecDevice* aDev) {
    Assert(aDev != nullptr && aDev->Parent() != nullptr, "no device to delete!");
    TRecNode* port = aDev->Parent();
    const int index = port->IndexOf(aDev);
    Assert(index >= 0, "device not in its port!");
    Assert(!port->Active(), cPortOpen);
    if (TDevTreeObserver* view = ViewTree())
        view->NodeRemoving(aDev);
    std::unique_ptr<TRecNode> item = port->Extract(index);
    FModified = true;
    item.reset();
    if (TDevTreeObserver* view = ViewTree())
        view->NodeRemoved(port, index);
}

void TRecTree::NodeEdited(TRecNode* aNode) {
    FModified = true;
    if (TDevTreeObserver* view = ViewTree())
        view->NodeChanged(aNode);
}

void TRecTree::ExpandTree(bool aValue) {
    if (TDevTreeObserver* view = ViewTree())
        view->ExpandAll(aValue);
}

void TRecTree::SetPortsActive(bool aValue) {
    // One port that cannot open (a missing serial port, say) must neither keep the others from
    // running nor leave the tree inactive while they run: the stop command depends on it.
    std::exception_ptr first;
    for (int i = 0; i < PortCount(); ++i) {
        try {
            Port(i)->SetActive(aValue);
        } catch (const std::exception& e) {
            if (first)
                Port(i)->Log(cLogPortFailed, e.what(), lkError);
            else
                first = std::current_exception();
        }
    }
    SetActive(aValue);
    if (first)
        std::rethrow_exception(first);
}

TRecPort* TRecTree::GetSinglePort() {
    if (Count() == 0)
        Add(CreatePort());
    return Port(0);
}

std::vector<std::unique_ptr<TRecPort>> TRecTree::ReadPorts(const pugi::xml_node& aRoot) {
    TNamesFromFile namesFromFile;
    std::vector<std::unique_ptr<TRecPort>> ports;
    for (const pugi::xml_node item : aRoot.children()) {
        if (item.type() != pugi::node_element)
            continue;
        std::unique_ptr<TRecPort> port = CreatePort();
        port->LoadNode(item);
        ports.push_back(std::move(port));
    }
    return ports;
}

TTreeLoad TRecTree::LoadFromFile(const std::string& aFileName) {
    std::error_code ec;
    if (!std::filesystem::exists(aFileName, ec))
        return tlNoFile;

    const auto reject = [&](TTreeLoad aResult, int aLogId, const std::string& aDetail) {
        LogEvent(aLogId, cTreeIdent, lkError, "Invalid config file! " + aFileName + ": " + aDetail);
        std::string text = TranslateText("Invalid config file!");
        if (aResult == tlMalformed)
            text += "\n" + aFileName + "\n" + aDetail;
        ShowMsg(nullptr, text, mbOK | mbIconError);
        return aResult;
    };

    // Only a regular file of a sensible size is read: a pipe would block the start for ever, a
    // device like /dev/zero would never end.
    const std::filesystem::file_status st = std::filesystem::status(aFileName, ec);
    if (!std::filesystem::is_regular_file(st))
        return reject(tlMalformed, cLogMalformedFile, "not a regular file");
    const auto size = std::filesystem::file_size(aFileName, ec);
    if (ec || size > cMaxTreeFileSize)
        return reject(tlMalformed, cLogMalformedFile,
                      ec ? ec.message() : "larger than " + std::to_string(cMaxTreeFileSize >> 20) + " MB");
    std::string text;
    if (!ReadWholeFile(aFileName, text) || text.size() > cMaxTreeFileSize)
        return reject(tlMalformed, cLogMalformedFile,
                      text.size() > cMaxTreeFileSize ? "it grew while read" : std::strerror(errno));

    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        // Earlier stations wrote "&" unescaped; a file that fails for that reason reads after
        // the repair. Any other fault is reported as it was found in the original text.
        const std::string repaired = EscapeBareAmpersands(text);
        pugi::xml_document retry;
        if (repaired != text && retry.load_buffer(repaired.data(), repaired.size())) {
            doc.reset(retry);
        } else {
            return reject(tlMalformed, cLogMalformedFile,
                          std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
        }
    }

    const pugi::xml_node root = doc.document_element();
    const std::string fileId = root.attribute("fileid").value();
    if (fileId != cFileId)
        return reject(tlInvalid, cLogInvalidFile, "fileid \"" + fileId + "\"");

    // Every port is read before the first joins the tree, so a fault leaves the tree as it was.
    std::vector<std::unique_ptr<TRecPort>> ports;
    try {
        ports = ReadPorts(root);
    } catch (const std::exception& e) {
        return reject(tlMalformed, cLogMalformedFile, e.what());
    }
    for (auto& port : ports)
        AppendPort(std::move(port));
    FModified = false;
    return tlLoaded;
}

void TRecTree::SaveToFile(const std::string& aFileName) const {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    pugi::xml_node root = doc.append_child("DevTree");
    SetAttr(root, "fileid", cFileId);
    SetAttr(root, "rev", "1");
    for (int i = 0; i < PortCount(); ++i)
        Port(i)->SaveNode(root.append_child("port"));

    TCrLfWriter writer;
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    ReplaceFile(aFileName, writer.Text());
}

// ---------------------------------------------------------------------------------------------
// The tree of the station

TRecTree& RecTree() {
    Assert(GRecTree != nullptr, "no device tree!");
    return *GRecTree;
}

bool RecTreeExists() {
    return GRecTree != nullptr;
}

void CreateRecTree() {
    if (!GRecTree)
        GRecTree = std::make_unique<TRecTree>();
}

void FreeRecTree() {
    // Reset through a moved-out pointer: while the tree goes, RecTreeExists() is already false.
    std::unique_ptr<TRecTree> tree = std::move(GRecTree);
    tree.reset();
}

std::string DevTreeFileName() {
    return GetAppDir() + "KroTree.xml";
}

bool IsValidNodeName(const std::string& aName) {
    if (aName.find_first_not_of('.') == std::string::npos)
        return false; // empty, "." or ".."
    for (const char ch : aName) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\')
            return false;
    }
    return true;
}
