// TTcpClient: a non-blocking TCP client socket for a link that never waits on the network.
//
// The host is resolved once (Resolve, which may wait for the name service and so runs where the
// link is opened); connections to the resolved address are then started without waiting
// (StartConnect) and their outcome is polled (CheckConnect). Reads and writes never block: a write
// may take only part of what it is given, a read returns what is there. A read that returns 0
// means the other side has closed its end (FIN, half-close); a reset shows as an error that
// IsConnectionLost recognises. The socket's descriptor can be given to poll() by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class ETcpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTcpClient {
public:
    enum TConnectState { csNone, csConnecting, csConnected, csFailed };

    TTcpClient();
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    // Looks up aHost:aPort (a number or a service name) and keeps the first address. Raises
    // ETcpError when the host is unknown or empty.
    void Resolve(const std::string& aHost, const std::string& aPort);
    // Drops any connection and starts a new one to the resolved address. Raises ETcpError when no
    // socket can be made; a refusal shows later in CheckConnect.
    void StartConnect();
    // Where the connection started last stands, without waiting. On csFailed aErr holds the
    // system's error code (ECONNREFUSED, ETIMEDOUT ...).
    TConnectState CheckConnect(int& aErr);
    // Closes the socket.
    void Disconnect();
    bool HasSocket() const;
    // The socket's descriptor for poll(), -1 without one.
    int Fd() const;

    // Byte counts; -1 is an error with the system's code in aErr, which is EAGAIN (EWOULDBLOCK)
    // when nothing can be done now. Read returns 0 when the other side has closed its end.
    int Read(void* aBuf, size_t aLen, int& aErr);
    int Write(const void* aBuf, size_t aLen, int& aErr);

    // Error codes that mean the connection is gone (aborted, reset, broken pipe, not connected,
    // refused, timed out).
    static bool IsConnectionLost(int aErr);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    TConnectState FState = csNone;
};
