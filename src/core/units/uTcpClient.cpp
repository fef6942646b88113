#include "uTcpClient.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

struct TTcpClient::TImpl {
    asio::io_context Io;
    asio::ip::tcp::socket Socket{Io};
};

TTcpClient::TTcpClient() = default;

TTcpClient::~TTcpClient() {
    Disconnect();
}

void TTcpClient::Connect(const std::string& aHost, const std::string& aPort) {
    Disconnect();
    // The resolver would take an empty host for this machine; a link without a host is a setting
    // left empty.
    if (aHost.empty())
        throw ETcpError("no device host given");
    auto impl = std::make_unique<TImpl>();
    asio::error_code ec;
    asio::ip::tcp::resolver resolver(impl->Io);
    auto results = resolver.resolve(aHost, aPort, ec);
    if (ec || results.empty())
        throw ETcpError(aHost + ":" + aPort + ": " + (ec ? ec.message() : std::string("host not found")));
    asio::ip::tcp::endpoint ep = results.begin()->endpoint();
    impl->Socket.open(ep.protocol(), ec);
    if (ec)
        throw ETcpError(aHost + ":" + aPort + ": " + ec.message());
    impl->Socket.non_blocking(true, ec);
    asio::ip::tcp::no_delay noDelay(true);
    impl->Socket.set_option(noDelay, ec);
    // The socket layer's own connect waits for completion; the link wants it in the background,
    // so the system call is made directly on the non-blocking socket.
    // An immediate refusal shows as the socket's error at the first poll, like a late one, so the
    // result is not looked at here: the caller has one path for both.
    (void)::connect(impl->Socket.native_handle(), ep.data(), static_cast<socklen_t>(ep.size()));
    FImpl = std::move(impl);
    FNoticed = false;
}

void TTcpClient::Disconnect() {
    if (!FImpl)
        return;
    asio::error_code ec;
    FImpl->Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    FImpl->Socket.close(ec);
    FImpl.reset();
}

bool TTcpClient::HasSocket() const {
    return FImpl != nullptr;
}

bool TTcpClient::PollWritable(bool& aExcept) {
    aExcept = false;
    if (!FImpl) {
        aExcept = true;
        return false;
    }
    pollfd p{};
    p.fd = FImpl->Socket.native_handle();
    p.events = POLLOUT;
    if (::poll(&p, 1, 0) < 0) {
        aExcept = errno != EINTR;
        return false;
    }
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        aExcept = true;
        return false;
    }
    return (p.revents & POLLOUT) != 0;
}

int TTcpClient::BytesWaiting(int& aErr) {
    aErr = 0;
    if (!FImpl) {
        aErr = ENOTCONN;
        return -1;
    }
    asio::error_code ec;
    size_t n = FImpl->Socket.available(ec);
    if (ec) {
        aErr = ec.value();
        return -1;
    }
    return static_cast<int>(n);
}

void TTcpClient::CheckClosed(int aResult, int aErr) {
    bool closed = (aResult == 0) || (aResult < 0 && IsConnectionLost(aErr));
    if (closed && !FNoticed) {
        FNoticed = true;
        if (FOnDisconnect)
            FOnDisconnect();
    }
}

int TTcpClient::Receive(void* aBuf, size_t aLen, int aFlags, int& aErr) {
    aErr = 0;
    if (!FImpl) {
        aErr = ENOTCONN;
        return -1;
    }
    if (aLen == 0)
        return 0;
    ssize_t n = ::recv(FImpl->Socket.native_handle(), aBuf, aLen, aFlags | MSG_DONTWAIT);
    if (n < 0)
        aErr = errno;
    CheckClosed(static_cast<int>(n), aErr);
    return static_cast<int>(n);
}

int TTcpClient::Peek(void* aBuf, size_t aLen, int& aErr) {
    return Receive(aBuf, aLen, MSG_PEEK, aErr);
}

int TTcpClient::Read(void* aBuf, size_t aLen, int& aErr) {
    return Receive(aBuf, aLen, 0, aErr);
}

int TTcpClient::Write(const void* aBuf, size_t aLen, int& aErr) {
    aErr = 0;
    if (!FImpl) {
        aErr = ENOTCONN;
        return -1;
    }
    // A frame is small, so a short send happens only when the socket's buffer is full; the rest
    // follows as soon as it drains (bounded, a dead peer shows as an error or a stuck buffer).
    const auto* p = static_cast<const uint8_t*>(aBuf);
    size_t sent = 0;
    for (int waits = 0; sent < aLen;) {
        ssize_t n = ::send(FImpl->Socket.native_handle(), p + sent, aLen - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || ++waits > 100) {
            aErr = errno;
            return sent > 0 ? static_cast<int>(sent) : -1;
        }
        pollfd pf{};
        pf.fd = FImpl->Socket.native_handle();
        pf.events = POLLOUT;
        ::poll(&pf, 1, 10);
    }
    return static_cast<int>(sent);
}

bool TTcpClient::IsConnectionLost(int aErr) {
    return aErr == ECONNABORTED || aErr == ECONNRESET || aErr == EPIPE || aErr == ENOTCONN ||
           aErr == ECONNREFUSED;
}
