/*
 * Simulates one recorder answering request PDUs. Live channel values come from a slow sine or a
 * counting pattern and are served as Modbus registers and through the record function. The history
 * files passed in are listed, described and downloaded in blocks. Answer is the single entry
 * point: it applies the silence fault, parses the request and dispatches to AnswerRegs or
 * AnswerKro. A download takes two steps: AnswerRecInfo fixes a byte range, then AnswerData walks
 * it block by block, with the range and last block kept between requests.
 */
#include "simRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Modbus exception codes.
constexpr uint8_t cIllegalFunction = 1;
constexpr uint8_t cIllegalAddress = 2;
constexpr uint8_t cIllegalValue = 3;

// History record errors of a record information request.
constexpr uint8_t cErrFileId = 1;
constexpr uint8_t cErrStart = 2;
constexpr uint8_t cErrEnd = 3;

const uint32_t cColors[] = {0x000000FF, 0x00008000, 0x00FF0000, 0x00008080,
                            0x00800080, 0x00808000, 0x000080FF, 0x00404040};

// Builds a generated channel description. The scale runs from 0 to a top that grows by 100.0 per
// channel and wraps after ten channels. Alarms sit at 5, 10, 90 and 95 percent of the top (Range
// 1000 gives 50, 100, 900, 950), and the line color repeats after eight channels.
TChanInfo MakeChannel(int aIndex) {
    TChanInfo c{};
    StrToFixed("CH" + std::to_string(aIndex + 1), c.ChanName);
    StrToFixed("mV", c.UnitName);
    c.Point = 1;
    c.Low = 0;
    c.Range = 1000 * (aIndex % 10 + 1); // 0 ... 100.0 for channel 1, 0 ... 200.0 for channel 2 ...
    c.AlmLL = c.Range / 20;
    c.AlmL = c.Range / 10;
    c.AlmH = c.Range - c.Range / 10;
    c.AlmHH = c.Range - c.Range / 20;
    c.AlmDBandLL = c.AlmDBandL = c.AlmDBandH = c.AlmDBandHH = 10;
    c.Low_point = c.Range_point = c.AlmLL_point = c.AlmL_point = c.AlmH_point = c.AlmHH_point = 1;
    c.AlmDBandLL_point = c.AlmDBandL_point = c.AlmDBandH_point = c.AlmDBandHH_point = 1;
    c.SumFun = 1;
    c.LineX = 1;
    c.LineColor = cColors[aIndex % 8];
    c.Display = 1;
    return c;
}

// The time as a signed 32-bit seconds count, read back little-endian from the four bytes
// DateTimeToSecs writes.
int32_t SecsOf(TDateTime aTime) {
    uint8_t b[4];
    DateTimeToSecs(aTime, b);
    return GetLE32(b);
}

} // namespace

TSimRecorder::TSimRecorder(const TSimRecorderConfig& aConfig,
                           std::vector<std::shared_ptr<TSimHistFile>> aFiles)
    : FConfig(aConfig), FFiles(std::move(aFiles)), FStart(std::chrono::steady_clock::now()) {
    // A channel source file replaces the Channels setting entirely. The three header fields set
    // below still override the file's channel count, interval and version.
    if (!FConfig.ChanFrom.empty()) {
        TSimHistFile from(FConfig.ChanFrom);
        FUnit = from.UnitInfo();
        FChans = from.Chans();
    } else {
        StrToFixed("KRO-SIM", FUnit.ProductName);
        StrToFixed("SIM" + std::to_string(FConfig.Addr), FUnit.UnitName);
        FUnit.UnitType = 7;
        for (int k = 0; k < FConfig.Channels; ++k)
            FChans.push_back(MakeChannel(k));
    }
    FUnit.ChanNum = static_cast<uint16_t>(FChans.size());
    FUnit.RecInterval = static_cast<uint16_t>(FConfig.Interval);
    FUnit.Version = static_cast<uint16_t>(FConfig.Version);
}

double TSimRecorder::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
}

double TSimRecorder::Fraction(int aChan) const {
    if (FConfig.CountWave)
        return CountCode(FDataReplies, aChan) / (FConfig.Version == 1 ? 65534.0 : 65535.0);
    // A slow wave per channel, each with its own phase: one minute per period.
    return 0.5 + 0.4 * std::sin(Seconds() * 2 * std::numbers::pi / 60.0 + aChan);
}

double TSimRecorder::Value(int aChan) const {
    const TChanInfo& c = FChans[static_cast<size_t>(aChan)];
    double lo = ScaledValue(c.Low, c.Low_point);
    double hi = ScaledValue(c.Range, c.Range_point);
    // Linear between the channel's scaled low and top.
    return lo + Fraction(aChan) * (hi - lo);
}

uint16_t TSimRecorder::RawCode(int aChan) const {
    double divisor = FConfig.Version == 1 ? 65534.0 : 65535.0;
    return static_cast<uint16_t>(std::lround(Fraction(aChan) * divisor));
}

// Counts answered requests until SilentAfter is reached, then drops every request. Example:
// SilentAfter 3 with SilentMs 500 answers three requests and drops the rest. The first request at
// least 500 ms after the fourth arrived is answered and sets SilentAfter to -1, so silence never
// returns.
bool TSimRecorder::Silent() {
    if (FConfig.SilentAfter < 0)
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (!FSilent) {
        if (FAnswered < FConfig.SilentAfter) {
            ++FAnswered;
            return false;
        }
        FSilent = true;
        FSilentSince = now;
    }
    if (FConfig.SilentMs > 0 && now - FSilentSince >= std::chrono::milliseconds(FConfig.SilentMs)) {
        FConfig.SilentAfter = -1; // silent once, then answering for good
        return false;
    }
    return true;
}

TBytes TSimRecorder::Answer(const uint8_t* aPdu, size_t aLen) {
    // An empty reply tells the server to send nothing.
    if (aLen == 0 || Silent())
        return {};
    TKroRequest req;
    int len = KroRequestLength(aPdu, aLen);
    if (len < 0)
        return BuildExceptionReply(aPdu[0], cIllegalFunction);
    if (!ParseKroRequest(aPdu, aLen, req))
        return BuildExceptionReply(aPdu[0], cIllegalValue);
    if (req.Func == cReadInputRegs || req.Func == cReadHoldingRegs)
        return AnswerRegs(req.Func, req.Start, req.Count);
    return AnswerKro(req);
}

// Both register maps are served whatever the data version: the floats of version 0 from 0x0000
// (two registers per channel, low half first) and the raw codes of version 1 from 0x0100.
TBytes TSimRecorder::AnswerRegs(uint8_t aFunc, uint16_t aStart, uint16_t aCount) {
    // 125 registers is the Modbus limit for one read.
    if (aCount < 1 || aCount > 125)
        return BuildExceptionReply(aFunc, cIllegalValue);
    const int n = ChanNum();
    // Counted before the address checks below, so each register request advances the counting
    // waveform's n, including one refused as out of range.
    ++FDataReplies;
    std::vector<uint16_t> regs;
    // A request must lie wholly within one map; anything else gets an illegal-address exception.
    if (aStart >= cRawRegBase && aStart + aCount <= cRawRegBase + n) {
        for (int r = aStart; r < aStart + aCount; ++r)
            regs.push_back(RawCode(r - cRawRegBase));
    } else if (aStart + aCount <= 2 * n) {
        for (int r = aStart; r < aStart + aCount; ++r) {
            uint8_t b[4];
            // Register r is one half of channel r / 2's float. For example, registers 2 and 3 both
            // come from channel 1, taking bytes 0-1 and 2-3 of its four-byte form.
            SingleToByte4(static_cast<float>(Value(r / 2)), b);
            int half = (r % 2) * 2;
            regs.push_back(static_cast<uint16_t>(b[half] << 8 | b[half + 1]));
        }
    } else {
        return BuildExceptionReply(aFunc, cIllegalAddress);
    }
    return BuildRegsReply(aFunc, regs.data(), regs.size());
}

const TSimHistFile* TSimRecorder::File(uint8_t aFid) const {
    // The file id is the index into the list given to the constructor, in the same order the
    // history list reply uses.
    return aFid < FFiles.size() ? FFiles[aFid].get() : nullptr;
}

TBytes TSimRecorder::AnswerKro(const TKroRequest& aReq) {
    const uint8_t t = aReq.Type;
    switch (t) {
    case ktHeartbeat:
        return BuildKroReply(ktHeartbeat, {}, nullptr, 0);
    case ktUnitInfo:
        return BuildKroReply(ktUnitInfo, {0}, &FUnit, sizeof FUnit);
    case ktChanInfo:
        if (aReq.Param >= FChans.size())
            return BuildExceptionReply(cKroFunc, cIllegalAddress);
        return BuildKroReply(ktChanInfo, {aReq.Param}, &FChans[aReq.Param], sizeof(TChanInfo));
    case ktSumData: {
        int count = std::min(ChanNum(), cMaxAccums);
        std::vector<TAccum> acc(static_cast<size_t>(count));
        double secs = Seconds();
        for (int k = 0; k < count; ++k) {
            // Totals are made up: channel k starts at 1000 * (k + 1) and grows by 0.1 * (k + 1)
            // per second, with Therm at 1.5 times Flow. Channel 0 after 100 s reports 1010 and
            // 1515.
            acc[static_cast<size_t>(k)].Flow = static_cast<float>(1000.0 * (k + 1) + secs * 0.1 * (k + 1));
            acc[static_cast<size_t>(k)].Therm = static_cast<float>(1.5 * acc[static_cast<size_t>(k)].Flow);
        }
        return BuildKroReply(ktSumData, {static_cast<uint8_t>(count)}, acc.data(),
                             sizeof(TAccum) * acc.size());
    }
    case ktHistList: {
        // The count travels in one byte, so at most 255 files are listed. Each entry is 8 bytes:
        // first row time, then last.
        size_t count = std::min<size_t>(FFiles.size(), 255);
        std::vector<uint8_t> list(8 * count);
        for (size_t i = 0; i < count; ++i) {
            PutLE32(SecsOf(FFiles[i]->FirstTime()), &list[8 * i]);
            PutLE32(SecsOf(FFiles[i]->LastTime()), &list[8 * i + 4]);
        }
        // ShortList raises only the announced count, so the payload carries fewer entries than the
        // count claims.
        const size_t announced = std::min<size_t>(count + static_cast<size_t>(FConfig.ShortList), 255);
        return BuildKroReply(ktHistList, {static_cast<uint8_t>(announced)}, list.data(), list.size());
    }
    case ktHistUnitInfo:
        if (!File(aReq.Param))
            return BuildExceptionReply(cKroFunc, cIllegalAddress);
        return BuildKroReply(ktHistUnitInfo, {aReq.Param}, &File(aReq.Param)->UnitInfo(), sizeof(TUnitInfo));
    case ktHistRecInfo:
        return AnswerRecInfo(aReq);
    case ktHistChanInfo: {
        const TSimHistFile* f = File(aReq.Param);
        if (!f || aReq.Chan >= f->Chans().size())
            return BuildExceptionReply(cKroFunc, cIllegalAddress);
        return BuildKroReply(ktHistChanInfo, {aReq.Param, aReq.Chan}, &f->Chans()[aReq.Chan],
                             sizeof(TChanInfo));
    }
    case ktHistSumData:
        if (!File(aReq.Param))
            return BuildExceptionReply(cKroFunc, cIllegalAddress);
        return BuildKroReply(ktHistSumData, {aReq.Param}, &File(aReq.Param)->SumData(), sizeof(TSumData));
    case ktHistData:
        return AnswerData(aReq.Param);
    default:
        return BuildExceptionReply(cKroFunc, cIllegalFunction);
    }
}

// The range of rows whose times lie within [begin, end]; the data blocks that follow deliver them.
TBytes TSimRecorder::AnswerRecInfo(const TKroRequest& aReq) {
    const TSimHistFile* f = File(aReq.Param);
    // Checked before the file id, so even requests for existing files are refused.
    if (FConfig.RefuseRange > 0)
        return BuildKroReply(ktHistRecInfo, {static_cast<uint8_t>(FConfig.RefuseRange)}, nullptr, 0);
    if (!f)
        return BuildKroReply(ktHistRecInfo, {cErrFileId}, nullptr, 0);
    uint8_t b[4];
    PutLE32(aReq.Begin, b);
    TDateTime begin = SecsToDateTime(b);
    PutLE32(aReq.End, b);
    TDateTime end = SecsToDateTime(b);
    const TDateTime first = f->FirstTime(), last = f->LastTime();
    if (begin < first || begin > last)
        return BuildKroReply(ktHistRecInfo, {cErrStart}, nullptr, 0);
    if (end < first || end > last || end < begin)
        return BuildKroReply(ktHistRecInfo, {cErrEnd}, nullptr, 0);
    const int64_t step = int64_t(f->Interval()) * 1000;
    // Takes the first row at or after begin and the last at or before end. With a 2 s interval,
    // begin 3 s and end 9 s after the first row give rows 2 ... 4, reported as 4 s and 8 s with
    // RecCount 3.
    int64_t row0 = (begin.MSecsSince(first) + step - 1) / step;
    int64_t row1 = end.MSecsSince(first) / step;
    // Both times fall between the same two rows; for example, begin 3.0 s and end 3.5 s with 2 s
    // rows give rows 2 and 1.
    if (row1 < row0)
        return BuildKroReply(ktHistRecInfo, {cErrEnd}, nullptr, 0);
    TRecInfo ri{};
    ri.StartTime = DateTimeToMark(first.AddMSecs(row0 * step));
    ri.EndTime = DateTimeToMark(first.AddMSecs(row1 * step));
    ri.RecCount = static_cast<uint32_t>(row1 - row0 + 1);
    const int64_t rowBytes = 2 * int64_t(f->ChanNum());
    // A new range replaces any download in progress. FLastSize 0 makes the next data request start
    // at FLastPos. With 8 channels (16 bytes a row), rows 2 ... 4 span bytes 32 up to 80.
    FDownFile = f;
    FDownEnd = (row1 + 1) * rowBytes;
    FLastPos = row0 * rowBytes;
    FLastSize = 0;
    return BuildKroReply(ktHistRecInfo, {aReq.Param}, &ri, sizeof ri);
}

TBytes TSimRecorder::AnswerData(uint8_t aResend) {
    // Before any accepted range there is nothing to send, so the reply is an empty block with
    // count 0.
    if (!FDownFile)
        return BuildKroReply(ktHistData, {0, 0}, nullptr, 0);
    // A resend before any block went out (the first request was lost on its way) asks for the first.
    if (!aResend || FLastSize == 0) {
        FLastPos += FLastSize;
        // The block is Block bytes or what remains; at the end it becomes 0 and empty blocks
        // follow. With Block 1024 and bytes 32 ... 80, the first block carries 48 bytes and the
        // next 0.
        FLastSize = static_cast<int>(std::min<int64_t>(FConfig.Block, FDownEnd - FLastPos));
    }
    std::vector<uint8_t> data = FDownFile->ReadData(FLastPos, FLastSize);
    // The byte count goes out high byte first.
    auto c = static_cast<uint16_t>(data.size());
    return BuildKroReply(ktHistData, {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)}, data.data(),
                         data.size());
}
