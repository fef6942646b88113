// Hand-made TCP peers for the link tests: a listener on loopback whose connections each run a
// script of the test's (answer, stall, close, half-close, reset), and ports that refuse or never
// complete a connection.
#pragma once

#include "uKroProtocol.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TTcpPeer {
public:
    // Runs for each accepted connection on a thread of its own: the socket and the connection's
    // number (0, 1 ...). The socket is closed when the script returns (never by the script).
    using TScript = std::function<void(TTcpPeer& aPeer, int aFd, int aConn)>;

    explicit TTcpPeer(TScript aScript);
    ~TTcpPeer();
    TTcpPeer(const TTcpPeer&) = delete;
    TTcpPeer& operator=(const TTcpPeer&) = delete;

    uint16_t Port() const { return FPort; }
    int Connections() const { return FConns.load(); }
    bool Stopping() const { return FStop.load(); }

    // Reads one Modbus TCP request frame; false when the connection ended or the peer stops.
    bool ReadRequest(int aFd, TBytes& aFrame);
    // The reply frame to aRequest carrying aPdu (same transaction id and unit).
    static TBytes ReplyTo(const TBytes& aRequest, const TBytes& aPdu);
    static void WriteAll(int aFd, const uint8_t* aData, size_t aLen);
    // Makes the close at the script's end a reset instead of an orderly FIN.
    static void Reset(int aFd);
    // Waits until the peer stops or aMs have passed.
    void Hold(int aMs);

private:
    void AcceptLoop();

    TScript FScript;
    int FListen = -1;
    uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FConns{0};
    std::thread FAcceptor;
    std::mutex FLock;
    std::vector<std::thread> FThreads;
    std::vector<int> FOpenFds;
};

// A loopback port where nothing listens, so connections are refused. The port stays bound (without
// listening) as long as the object lives: no other process's server can take it meanwhile.
class TRefusingPort {
public:
    TRefusingPort();
    ~TRefusingPort();
    TRefusingPort(const TRefusingPort&) = delete;
    TRefusingPort& operator=(const TRefusingPort&) = delete;
    uint16_t Port() const { return FPort; }

private:
    int FFd = -1;
    uint16_t FPort = 0;
};

// A loopback listener whose accept queue is full and never served: connections to it neither
// complete nor fail, like a host that drops every packet.
class TBlackHole {
public:
    TBlackHole();
    ~TBlackHole();
    uint16_t Port() const { return FPort; }

private:
    int FListen = -1;
    uint16_t FPort = 0;
    std::vector<int> FFillers;
};
