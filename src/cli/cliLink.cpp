/*
 * Helpers for the kro-cli commands that talk to one recorder. They parse the link options, build a
 * tree of one port and one device from them, and install the process-wide hosts. BuildLink expects
 * --serial to be present whenever --tcp is absent, because it reads that value without a check.
 * TCliHostScope installs the main-thread poster, the document host and the device host on
 * construction and clears them in reverse order on destruction.
 */
#include "cliLink.h"

#include "uRecView.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

// "parent/name" only when the node has a grandparent; otherwise the name alone.
std::string Label(const TRecNode& aNode) {
    return aNode.Parent() && aNode.Parent()->Parent() ? aNode.Parent()->Name() + "/" + aNode.Name()
                                                      : aNode.Name();
}

void Say(const std::string& aText) {
    std::fprintf(stderr, "%s\n", aText.c_str());
}

int ParseParity(const std::string& aText) {
    if (aText == "none")
        return 0;
    if (aText == "odd")
        return 1;
    if (aText == "even")
        return 2;
    throw ECliUsage("option --parity needs none, odd or even, not \"" + aText + "\"");
}

int ParseStopBits(const std::string& aText) {
    if (aText == "1")
        return 0;
    if (aText == "1.5")
        return 1;
    if (aText == "2")
        return 2;
    throw ECliUsage("option --stop needs 1, 1.5 or 2, not \"" + aText + "\"");
}

// Seconds within the station's poll periods (0.1 … 25.5 s); kro-cli keeps the "C" decimal point.
double ParsePeriod(const std::string& aText) {
    char* end = nullptr;
    const double value = std::strtod(aText.c_str(), &end);
    const bool ok = !aText.empty() && end == aText.c_str() + aText.size();
    // The 1e-9 margin lets 0.1 and 25.5 pass even when parsing lands slightly beside them.
    if (!ok || !(value >= 0.1 - 1e-9 && value <= 25.5 + 1e-9))
        throw ECliUsage("option --period needs seconds from 0.1 to 25.5, not \"" + aText + "\"");
    return value;
}

void ParseHost(const std::string& aText, std::string& aHost, int& aPort) {
    aHost = aText;
    aPort = 502;
    // The port is the text after the last colon, unless that colon lies inside brackets.
    // "[::1]:8080" gives "::1" and 8080, "[::1]" keeps port 502, and "host:" is refused because
    // its port is empty.
    const size_t colon = aText.rfind(':');
    const size_t bracket = aText.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const char* first = aText.data() + colon + 1;
        const char* last = aText.data() + aText.size();
        const auto res = std::from_chars(first, last, aPort);
        if (res.ec != std::errc() || res.ptr != last || first == last || aPort < 1 || aPort > 65535)
            throw ECliUsage("option --tcp needs a port from 1 to 65535, not \"" + aText + "\"");
        aHost = aText.substr(0, colon);
    }
    // Requiring more than two characters leaves "[]" as it stands.
    if (aHost.size() > 2 && aHost.front() == '[' && aHost.back() == ']')
        aHost = aHost.substr(1, aHost.size() - 2);
    if (aHost.empty())
        throw ECliUsage("option --tcp needs HOST[:PORT], not \"" + aText + "\"");
}

void CheckLinkOptions(const TCliArgs& aArgs) {
    // With --tcp, the serial-only options are refused rather than ignored.
    if (aArgs.Has("--tcp"))
        for (const char* opt : {"--baud", "--parity", "--stop"})
            if (aArgs.Has(opt))
                throw ECliUsage(std::string("option ") + opt + " is for --serial");
}

std::unique_ptr<TRecTree> NewRecorderTree() {
    // The device class is registered before the tree is made, and the tree is then told the port
    // and device classes to create.
    RegisterKroDeviceClass();
    auto tree = std::make_unique<TRecTree>();
    tree->SetPortCls("TModbusLinker");
    tree->SetDeviceCls("TKroDevice");
    return tree;
}

TRecDevice* BuildLink(TRecTree& aTree, const TCliArgs& aArgs) {
    TRecPort* port = aTree.AddPort(aTree.CreatePort());
    if (const std::string* tcp = aArgs.Value("--tcp")) {
        std::string host;
        int tcpPort = 502;
        ParseHost(*tcp, host, tcpPort);
        port->SetUseTcp(true);
        port->SetDevHost(host);
        port->SetDevPort(tcpPort);
    } else {
        port->SetUseTcp(false);
        port->SetComName(*aArgs.Value("--serial"));
        port->SetBaudrate(static_cast<int>(aArgs.GetUInt("--baud", 9600, 50, 4000000)));
        if (const std::string* parity = aArgs.Value("--parity"))
            port->SetParity(ParseParity(*parity));
        if (const std::string* stop = aArgs.Value("--stop"))
            port->SetStopBit(ParseStopBits(*stop));
    }
    // The timeout defaults to 1000 and is held to 10 … 60000. The address defaults to 1 and is
    // held to 0 … 255.
    port->SetTimeout(static_cast<int>(aArgs.GetUInt("--timeout", 1000, 10, 60000)));
    if (const std::string* period = aArgs.Value("--period"))
        port->SetPeriod(ParsePeriod(*period));
    TRecDevice* dev = aTree.AddDevice(port, aTree.CreateDevice(port));
    dev->SetAddr(static_cast<int>(aArgs.GetUInt("--addr", 1, 0, 255)));
    return dev;
}

TCliHostScope::TCliHostScope(TDocHost& aDocHost, TDeviceHost& aDeviceHost, TMainQueue& aMain) {
    SetMainThreadPoster(&aMain);
    SetDocHost(&aDocHost);
    SetDeviceHost(&aDeviceHost);
}

TCliHostScope::~TCliHostScope() {
    SetDeviceHost(nullptr);
    SetDocHost(nullptr);
    SetMainThreadPoster(nullptr);
}
