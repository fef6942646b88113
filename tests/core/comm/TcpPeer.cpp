/*
 * A hand-scripted Modbus TCP peer on loopback. The constructor binds a listener on a free port and
 * starts an accept thread. That thread runs the script for each connection on a thread of its own
 * and keeps the socket in FOpenFds, under FLock, until the script returns and the socket is
 * closed. ReadRequest and Hold give up once the destructor sets FStop. TRefusingPort and
 * TBlackHole hold ports that refuse connections or never complete them.
 */
#include "TcpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

// Binding to port 0 lets the kernel choose a free port, and getsockname reads it back into aPort.
int Listener(int aBacklog, uint16_t& aPort) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) < 0 || ::listen(fd, aBacklog) < 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
        ::close(fd);
        throw std::runtime_error("listen");
    }
    aPort = ntohs(a.sin_port);
    return fd;
}

} // namespace

TTcpPeer::TTcpPeer(TScript aScript) : FScript(std::move(aScript)) {
    FListen = Listener(8, FPort);
    FAcceptor = std::thread([this] { AcceptLoop(); });
}

// The acceptor is joined first so that FThreads stops growing. Shutting down the open sockets then
// wakes any script blocked in recv or send, so the joins can finish.
TTcpPeer::~TTcpPeer() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    FAcceptor.join();
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (int fd : FOpenFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : FThreads)
        t.join();
    ::close(FListen);
}

void TTcpPeer::AcceptLoop() {
    while (!FStop.load()) {
        pollfd p{FListen, POLLIN, 0};
        // The 20 ms poll timeout lets the loop see FStop instead of blocking in accept.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int conn = FConns++;
        // The lock is held while the thread is created, so the script's own erase, which also
        // takes FLock, cannot run before its fd is listed.
        std::lock_guard<std::mutex> lock(FLock);
        FOpenFds.push_back(fd);
        FThreads.emplace_back([this, fd, conn] {
            FScript(*this, fd, conn);
            std::lock_guard<std::mutex> lock(FLock);
            FOpenFds.erase(std::remove(FOpenFds.begin(), FOpenFds.end(), fd), FOpenFds.end());
            ::close(fd);
        });
    }
}

// The 6-byte header's bytes 4–5 give the big-endian count of the bytes that follow, so a header
// ending 00 06 means want = 12. Each recv asks only for the missing bytes, which leaves the next
// frame in the socket.
bool TTcpPeer::ReadRequest(int aFd, TBytes& aFrame) {
    aFrame.clear();
    size_t want = 6;
    while (aFrame.size() < want) {
        if (FStop.load())
            return false;
        pollfd p{aFd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        uint8_t b[512];
        ssize_t n = ::recv(aFd, b, std::min(sizeof b, want - aFrame.size()), 0);
        if (n <= 0)
            return false;
        aFrame.insert(aFrame.end(), b, b + n);
        if (aFrame.size() >= 6)
            want = 6 + (size_t(aFrame[4]) << 8 | aFrame[5]);
    }
    return true;
}

// Bytes 2–3 (the protocol id) stay zero. The length counts the unit byte plus the PDU, so a 5-byte
// PDU makes len 6 and a 12-byte frame. aRequest needs at least 7 bytes.
TBytes TTcpPeer::ReplyTo(const TBytes& aRequest, const TBytes& aPdu) {
    // Sized once: GCC 12 takes an insert behind a list of seven for a write past its end.
    const size_t len = aPdu.size() + 1;
    TBytes f(6 + len);
    f[0] = aRequest[0];
    f[1] = aRequest[1];
    f[4] = static_cast<uint8_t>(len >> 8);
    f[5] = static_cast<uint8_t>(len);
    f[6] = aRequest[6];
    std::copy(aPdu.begin(), aPdu.end(), f.begin() + 7);
    return f;
}

void TTcpPeer::WriteAll(int aFd, const uint8_t* aData, size_t aLen) {
    while (aLen > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; on an error the rest of the data
        // is not sent.
        ssize_t n = ::send(aFd, aData, aLen, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        aData += n;
        aLen -= static_cast<size_t>(n);
    }
}

void TTcpPeer::Reset(int aFd) {
    // Linger on with a zero timeout makes close send a reset.
    linger l{1, 0};
    ::setsockopt(aFd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void TTcpPeer::Hold(int aMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
    while (!FStop.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TRefusingPort::TRefusingPort() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The socket is bound but never listens, so connections are refused while the port stays
    // taken.
    if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&a), len) < 0 ||
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) < 0)
        throw std::runtime_error("bind");
    FPort = ntohs(a.sin_port);
}

TRefusingPort::~TRefusingPort() {
    ::close(FFd);
}

TBlackHole::TBlackHole() {
    FListen = Listener(0, FPort);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(FPort);
    // Connections that fill the accept queue; later ones wait for a place that never comes.
    for (int i = 0; i < 4; ++i) {
        // Nonblocking connects return at once; nothing accepts them, so they occupy the backlog-0
        // queue.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        FFillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TBlackHole::~TBlackHole() {
    for (int fd : FFillers)
        ::close(fd);
    ::close(FListen);
}
