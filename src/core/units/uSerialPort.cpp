#include "uSerialPort.h"

#include "uIniFile.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>

#include <sys/ioctl.h>

#include <array>
#include <charconv>
#include <deque>
#include <thread>
#include <vector>

struct TSerialPort::TImpl {
    asio::io_context Io;
    asio::serial_port Port{Io};
    std::thread Thread;
    TReceiveProc OnReceive;
    std::array<uint8_t, 1024> ReadBuf{};
    std::deque<std::vector<uint8_t>> WriteQueue; // touched by the port's thread only
    bool Open = false;

    void StartRead() {
        Port.async_read_some(asio::buffer(ReadBuf), [this](const asio::error_code& aErr, size_t aLen) {
            if (aErr)
                return; // closed, or the line went away (a pseudo-terminal whose other side closed)
            if (aLen > 0 && OnReceive)
                OnReceive(ReadBuf.data(), aLen);
            StartRead();
        });
    }

    void StartWrite() {
        asio::async_write(Port, asio::buffer(WriteQueue.front()),
                          [this](const asio::error_code& aErr, size_t) {
                              if (aErr) {
                                  WriteQueue.clear();
                                  return;
                              }
                              WriteQueue.pop_front();
                              if (!WriteQueue.empty())
                                  StartWrite();
                          });
    }
};

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort() {
    Close();
}

std::string TSerialPort::ResolveName(const std::string& aName, const TIniFile* aIni) {
    if (aIni) {
        std::string mapped = aIni->ReadString("ComMap", aName, "");
        if (!mapped.empty())
            return mapped;
    }
    if (aName.size() > 3 && (aName[0] == 'C' || aName[0] == 'c') && (aName[1] == 'O' || aName[1] == 'o') &&
        (aName[2] == 'M' || aName[2] == 'm')) {
        // A number too large for any port (COM99999999999999999999) is no COMn name either: it is
        // kept as it stands, and opening it fails like any port that does not exist.
        const char* first = aName.data() + 3;
        const char* last = aName.data() + aName.size();
        unsigned n = 0;
        const auto res = std::from_chars(first, last, n);
        if (res.ec == std::errc() && res.ptr == last && n >= 1 && n <= 256)
            return "/dev/ttyS" + std::to_string(n - 1);
    }
    return aName;
}

void TSerialPort::Open(const std::string& aDevice, int aBaudrate, int aParity, int aStopBit,
                       TReceiveProc aOnReceive) {
    Close();
    auto impl = std::make_unique<TImpl>();
    asio::error_code ec;
    auto fail = [&](const char* aWhat) { throw ESerialError(aDevice + ": " + aWhat + ": " + ec.message()); };
    impl->Port.open(aDevice, ec);
    if (ec)
        fail("open");
    // Like the serial ports of other systems, the line belongs to one opener at a time.
    ::ioctl(impl->Port.native_handle(), TIOCEXCL);

    using base = asio::serial_port_base;
    impl->Port.set_option(base::baud_rate(static_cast<unsigned>(aBaudrate)), ec);
    if (ec)
        fail("baud rate");
    impl->Port.set_option(base::character_size(8), ec);
    if (ec)
        fail("data bits");
    base::parity::type parity = aParity == 1   ? base::parity::odd
                                : aParity == 2 ? base::parity::even
                                               : base::parity::none;
    impl->Port.set_option(base::parity(parity), ec);
    if (ec)
        fail("parity");
    // The terminal interface knows one or two stop bits only; with 8 data bits a UART gives 1.5
    // nowhere, so 1.5 is served as 2 (the receiver accepts the longer stop time).
    base::stop_bits::type stop = aStopBit == 0 ? base::stop_bits::one : base::stop_bits::two;
    impl->Port.set_option(base::stop_bits(stop), ec);
    if (ec)
        fail("stop bits");
    impl->Port.set_option(base::flow_control(base::flow_control::none), ec);
    if (ec)
        fail("flow control");

    impl->OnReceive = std::move(aOnReceive);
    impl->Open = true;
    impl->StartRead();
    TImpl* raw = impl.get();
    impl->Thread = std::thread([raw] { raw->Io.run(); });
    FImpl = std::move(impl);
    FDevice = aDevice;
}

void TSerialPort::Close() {
    if (!FImpl)
        return;
    TImpl* impl = FImpl.get();
    asio::post(impl->Io, [impl] {
        asio::error_code ec;
        impl->Port.cancel(ec);
        impl->Port.close(ec);
        impl->Io.stop();
    });
    if (impl->Thread.joinable())
        impl->Thread.join();
    FImpl.reset();
    FDevice.clear();
}

bool TSerialPort::IsOpen() const {
    return FImpl != nullptr;
}

void TSerialPort::Write(const uint8_t* aData, size_t aLen) {
    if (!FImpl || aLen == 0)
        return;
    TImpl* impl = FImpl.get();
    asio::post(impl->Io, [impl, bytes = std::vector<uint8_t>(aData, aData + aLen)]() mutable {
        if (!impl->Port.is_open())
            return;
        impl->WriteQueue.push_back(std::move(bytes));
        if (impl->WriteQueue.size() == 1)
            impl->StartWrite();
    });
}
