// What the kro-cli commands that talk to a recorder share: the link options (--tcp HOST[:PORT], or
// --serial PORT with --baud, --parity, --stop; --timeout, --period, --addr), the port and recorder
// they describe, the hosts and main-thread queue installed while the command runs, and the lines
// they print on stderr.
#pragma once

#include "cliArgs.h"
#include "uDevTree.h"
#include "uKroDevice.h"
#include "uMainThread.h"

#include <memory>
#include <string>

// One line on stderr.
void Say(const std::string& aText);
// "port/device", or the device's name alone for a device without a port.
std::string Label(const TRecNode& aNode);

int ParseParity(const std::string& aText);
int ParseStopBits(const std::string& aText);
double ParsePeriod(const std::string& aText);
// HOST[:PORT], the port 502 when not given; an IPv6 address stands in brackets.
void ParseHost(const std::string& aText, std::string& aHost, int& aPort);

// An empty device tree whose ports are Modbus links and whose devices are recorders.
std::unique_ptr<TRecTree> NewRecorderTree();
// The serial options are refused with --tcp (ECliUsage).
void CheckLinkOptions(const TCliArgs& aArgs);
// A port of aTree from the link options, with one recorder at --addr; the recorder.
TRecDevice* BuildLink(TRecTree& aTree, const TCliArgs& aArgs);

// The installed hosts and main-thread queue, removed again whatever happens.
class TCliHostScope {
public:
    TCliHostScope(TDocHost& aDocHost, TDeviceHost& aDeviceHost, TMainQueue& aMain);
    ~TCliHostScope();
    TCliHostScope(const TCliHostScope&) = delete;
    TCliHostScope& operator=(const TCliHostScope&) = delete;
};
