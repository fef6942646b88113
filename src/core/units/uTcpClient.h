// TTcpClient: a non-blocking TCP client socket for a link that polls.
//
// Nothing here waits on the network: Connect only starts the connection, which completes in the
// background; the writability poll tells when a send may go (and reports a failed connection or
// a reset through its exception flag); waiting bytes are tested, peeked and read without blocking.
// When a peek or read finds that the other side has closed or reset the connection, the
// disconnect procedure is called once, on the thread that made that call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class ETcpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTcpClient {
public:
    using TDisconnectProc = std::function<void()>;

    TTcpClient();
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    void SetOnDisconnect(TDisconnectProc aProc) { FOnDisconnect = std::move(aProc); }

    // Starts a connection to aHost:aPort (a number or a service name); drops any previous one.
    // Raises ETcpError when the host is unknown or no socket can be made.
    void Connect(const std::string& aHost, const std::string& aPort);
    // Closes the socket; this is no disconnect notice.
    void Disconnect();
    bool HasSocket() const;

    // Whether a send may go now. aExcept is set when the socket is in error: the connection was
    // refused, reset or lost. Never waits.
    bool PollWritable(bool& aExcept);

    // The results below are byte counts; -1 is an error with the system's code in aErr, which is
    // EAGAIN (EWOULDBLOCK) when nothing is there yet.
    int BytesWaiting(int& aErr);
    int Peek(void* aBuf, size_t aLen, int& aErr);
    int Read(void* aBuf, size_t aLen, int& aErr);
    int Write(const void* aBuf, size_t aLen, int& aErr);

    // Error codes that mean the connection is gone (aborted, reset, broken pipe, not connected).
    static bool IsConnectionLost(int aErr);

private:
    int Receive(void* aBuf, size_t aLen, int aFlags, int& aErr);
    void CheckClosed(int aResult, int aErr);

    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    TDisconnectProc FOnDisconnect;
    bool FNoticed = false;
};
