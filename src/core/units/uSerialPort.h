// TSerialPort: one serial line, 8 data bits, no flow control.
//
// The port owns one thread that reads and writes: each chunk of received bytes is handed to the
// receive procedure on that thread as it arrives, and Write only queues the bytes, so the caller
// never waits on the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class TIniFile;

// Raised when a serial line cannot be opened or configured; the text names the device and the
// reason given by the system.
class ESerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSerialPort {
public:
    using TReceiveProc = std::function<void(const uint8_t* aData, size_t aLen)>;

    TSerialPort();
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // The device behind a port name of the settings. Names stay "COMn" in settings and tree files;
    // the section "ComMap" of aIni maps a name to any device ("COM7=/dev/pts/5"), otherwise COMn is
    // /dev/ttyS(n-1). Any other name is taken as the device path itself.
    static std::string ResolveName(const std::string& aName, const TIniFile* aIni);

    // Opens aDevice with aBaudrate, aParity (0 none, 1 odd, 2 even) and aStopBit (0: 1, 1: 1.5,
    // 2: 2 stop bits) and starts reading. Raises ESerialError on failure.
    void Open(const std::string& aDevice, int aBaudrate, int aParity, int aStopBit, TReceiveProc aOnReceive);
    // Stops the thread and closes the line; bytes still queued for writing are dropped. After Close
    // returns the receive procedure is not called any more.
    void Close();
    bool IsOpen() const;
    const std::string& Device() const { return FDevice; }

    // Queues aLen bytes; the port's thread writes them in order.
    void Write(const uint8_t* aData, size_t aLen);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    std::string FDevice;
};
