// One simulated recorder: its address, data version, unit and channel descriptions, live values
// that move, accumulation totals and the history files it keeps. It answers request PDUs with
// reply PDUs; framing, faults and the wire are the server's business.
#pragma once

#include "simHistory.h"
#include "uKroProtocol.h"
#include "uRecTypes.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct TSimRecorderConfig {
    int Addr = 1;
    int Version = 1;
    int Channels = 8;
    int Interval = 1;     // record interval in seconds, reported in the unit information
    std::string ChanFrom; // take unit and channel descriptions from this history file
    std::vector<std::string> History;
    bool NoHistory = false; // serve no history file (instead of generated ones)
    int Block = 1024;       // bytes per history data block
    int RefuseRange = 0;    // > 0: every record information request is refused with this code
    int ShortList = 0;      // the list reply announces this many files more than it carries
    // A known waveform instead of the slow sine: the n-th channel value reply (n = 1, 2 ...)
    // carries the raw code CountCode(n, k) on channel k (version 0: the float of that code).
    bool CountWave = false;
    // After answering SilentAfter requests the recorder answers none (-1: always answers); with
    // SilentMs > 0 it answers again once it has been silent that many milliseconds.
    int SilentAfter = -1;
    int SilentMs = 0;
};

// The raw code of channel aChan in the aN-th reply of a counting recorder: never the top (65534)
// or the break code (65535) of a version-1 recorder.
inline uint16_t CountCode(long aN, int aChan) {
    return static_cast<uint16_t>((aN + 1000L * aChan) % 65534);
}

class TSimRecorder {
public:
    TSimRecorder(const TSimRecorderConfig& aConfig, std::vector<std::shared_ptr<TSimHistFile>> aFiles);

    int Addr() const { return FConfig.Addr; }
    int Version() const { return FConfig.Version; }
    int ChanNum() const { return static_cast<int>(FChans.size()); }
    const std::vector<std::shared_ptr<TSimHistFile>>& Files() const { return FFiles; }

    // The reply to a request PDU: a record, the registers, or a Modbus exception reply; empty while
    // the recorder is silent (no reply is sent).
    TBytes Answer(const uint8_t* aPdu, size_t aLen);

    // The live value of channel aChan as a fraction 0 ... 1 of its scale.
    double Fraction(int aChan) const;
    double Value(int aChan) const; // in engineering units
    uint16_t RawCode(int aChan) const;

private:
    TBytes AnswerRegs(uint8_t aFunc, uint16_t aStart, uint16_t aCount);
    bool Silent();
    TBytes AnswerKro(const TKroRequest& aReq);
    TBytes AnswerRecInfo(const TKroRequest& aReq);
    TBytes AnswerData(uint8_t aResend);
    const TSimHistFile* File(uint8_t aFid) const;
    double Seconds() const;

    TSimRecorderConfig FConfig;
    TUnitInfo FUnit{};
    std::vector<TChanInfo> FChans;
    std::vector<std::shared_ptr<TSimHistFile>> FFiles;
    std::chrono::steady_clock::time_point FStart;
    long FDataReplies = 0; // channel value replies sent (the counting waveform's n)
    int FAnswered = 0;
    bool FSilent = false;
    std::chrono::steady_clock::time_point FSilentSince;

    // The download in progress: the data bytes of the requested range and the last block sent,
    // which a request with the resend flag asks for again.
    const TSimHistFile* FDownFile = nullptr;
    int64_t FDownEnd = 0;
    int64_t FLastPos = 0;
    int FLastSize = 0;
};
