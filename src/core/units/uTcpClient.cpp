#include "uTcpClient.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

struct TTcpClient::TImpl {
    asio::io_context Io;
    asio::ip::tcp::socket Socket{Io};
    asio::ip::tcp::endpoint Endpoint;
    bool Resolved = false;
};

TTcpClient::TTcpClient() : FImpl(std::make_unique<TImpl>()) {}

TTcpClient::~TTcpClient() {
    Disconnect();
}

void TTcpClient::Resolve(const std::string& aHost, const std::string& aPort) {
    // The resolver would take an empty host for this machine; a link without a host is a setting
    // left empty.
    if (aHost.empty())
        throw ETcpError("no device host given");
    asio::error_code ec;
    asio::ip::tcp::resolver resolver(FImpl->Io);
    auto results = resolver.resolve(aHost, aPort, ec);
    if (ec || results.empty())
        throw ETcpError(aHost + ":" + aPort + ": " + (ec ? ec.message() : std::string("host not found")));
    FImpl->Endpoint = results.begin()->endpoint();
    FImpl->Resolved = true;
}

void TTcpClient::StartConnect() {
    Disconnect();
    if (!FImpl->Resolved)
        throw ETcpError("no device host given");
    asio::error_code ec;
    const asio::ip::tcp::endpoint& ep = FImpl->Endpoint;
    FImpl->Socket.open(ep.protocol(), ec);
    if (ec)
        throw ETcpError(ep.address().to_string() + ": " + ec.message());
    FImpl->Socket.non_blocking(true, ec);
    FImpl->Socket.set_option(asio::ip::tcp::no_delay(true), ec);
    // The socket layer's own connect waits for completion; the link wants it in the background,
    // so the system call is made directly on the non-blocking socket. An immediate refusal shows
    // in CheckConnect like a late one, so the caller has one path for both.
    // Even a connection made at once is looked at by CheckConnect before it counts.
    (void)::connect(FImpl->Socket.native_handle(), ep.data(), static_cast<socklen_t>(ep.size()));
    FState = csConnecting;
}

TTcpClient::TConnectState TTcpClient::CheckConnect(int& aErr) {
    aErr = 0;
    if (FState != csConnecting)
        return FState;
    pollfd p{};
    p.fd = FImpl->Socket.native_handle();
    p.events = POLLOUT;
    if (::poll(&p, 1, 0) <= 0)
        return FState;
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &soErr, &len) < 0)
        soErr = errno;
    if (soErr == 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP))) {
        FState = csConnected;
        // A connect to a free port of this machine can meet itself: when the system picks that
        // very port as the connection's own, the socket is connected to itself and every request
        // would come back as its own reply. It is a refusal.
        sockaddr_storage own{}, peer{};
        socklen_t ownLen = sizeof own, peerLen = sizeof peer;
        if (::getsockname(p.fd, reinterpret_cast<sockaddr*>(&own), &ownLen) == 0 &&
            ::getpeername(p.fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0 && ownLen == peerLen &&
            std::memcmp(&own, &peer, ownLen) == 0) {
            aErr = ECONNREFUSED;
            FState = csFailed;
        }
    } else {
        aErr = soErr ? soErr : ECONNREFUSED;
        FState = csFailed;
    }
    return FState;
}

void TTcpClient::Disconnect() {
    FState = csNone;
    if (!FImpl->Socket.is_open())
        return;
    asio::error_code ec;
    FImpl->Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    FImpl->Socket.close(ec);
}

bool TTcpClient::HasSocket() const {
    return FImpl->Socket.is_open();
}

int TTcpClient::Fd() const {
    return FImpl->Socket.is_open() ? FImpl->Socket.native_handle() : -1;
}

int TTcpClient::Read(void* aBuf, size_t aLen, int& aErr) {
    aErr = 0;
    if (!HasSocket()) {
        aErr = ENOTCONN;
        return -1;
    }
    if (aLen == 0)
        return 0;
    ssize_t n = ::recv(FImpl->Socket.native_handle(), aBuf, aLen, MSG_DONTWAIT);
    if (n < 0)
        aErr = errno;
    return static_cast<int>(n);
}

int TTcpClient::Write(const void* aBuf, size_t aLen, int& aErr) {
    aErr = 0;
    if (!HasSocket()) {
        aErr = ENOTCONN;
        return -1;
    }
    ssize_t n = ::send(FImpl->Socket.native_handle(), aBuf, aLen, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0)
        aErr = errno;
    return static_cast<int>(n);
}

bool TTcpClient::IsConnectionLost(int aErr) {
    return aErr == ECONNABORTED || aErr == ECONNRESET || aErr == EPIPE || aErr == ENOTCONN ||
           aErr == ECONNREFUSED || aErr == ETIMEDOUT || aErr == EHOSTUNREACH || aErr == ENETUNREACH;
}
