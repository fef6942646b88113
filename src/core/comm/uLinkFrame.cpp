/*
 * Finds the reply to the outstanding request in the bytes of a serial link, where a frame is an
 * address byte, the PDU and a two-byte CRC. ExpectReply derives from the request what its reply
 * must carry: address, function, type, register byte count and channel. FrameLengths turns the
 * first bytes at a candidate start into the lengths a frame there could have. TRtuFramer::Take
 * tries every start in the buffer, accepts a frame whose CRC holds and whose content passes
 * ReplyMatches, and drops the bytes up to that frame or up to the first start still waiting for
 * bytes. Push appends received bytes and drops the oldest ones on overflow.
 */
#include "uLinkFrame.h"

#include "uAppUtils.h"
#include "uRecTypes.h"

#include <algorithm>
#include <cstring>

namespace {

// A 0x41 reply whose length the recorder chooses (the heartbeat answer) or a function the link
// does not know is framed by its CRC, tried from the shortest PDU up to this length.
constexpr size_t cFreeFrameMaxPdu = 32;

// The CRC covers all but the last two bytes, which hold it low byte first. Callers pass at least 4
// bytes.
bool CrcOk(const uint8_t* aFrame, size_t aLen) {
    uint8_t lo = 0, hi = 0;
    ModbusCrc16(aFrame, aLen - 2, lo, hi);
    return aFrame[aLen - 2] == lo && aFrame[aLen - 1] == hi;
}

// How a frame that starts at aFrame (aAvail bytes held) may end, for the reply of aExpect.
struct TFrameLengths {
    // flNoStart means no expected reply begins here; flNeedMore needs more bytes; flFixed gives
    // one or two candidate lengths in Len; flFree leaves the length to be found by the CRC.
    enum { flNoStart, flNeedMore, flFixed, flFree } Kind = flNoStart;
    size_t Len[2]{};
    int Count = 0;
};

// Lengths are whole frames, so fixed adds 3 (address and CRC) to each PDU length: an exception
// reply's 2-byte PDU makes a 5-byte frame.
TFrameLengths FrameLengths(const TReplyExpect& aExpect, const uint8_t* aFrame, size_t aAvail) {
    TFrameLengths r;
    auto fixed = [&r](std::initializer_list<size_t> aPduLens) {
        r.Kind = TFrameLengths::flFixed;
        for (size_t n : aPduLens)
            r.Len[r.Count++] = n + 3;
        return r;
    };
    auto needMore = [&r] {
        r.Kind = TFrameLengths::flNeedMore;
        return r;
    };
    if (aAvail < 1)
        return needMore();
    if (aFrame[0] != aExpect.Addr)
        return r;
    if (aAvail < 2)
        return needMore();
    const uint8_t func = aFrame[1];
    if (func == (aExpect.Func | 0x80))
        return fixed({2});
    // When either register function is expected, either is accepted. Byte 2 counts the data bytes:
    // 16 gives an 18-byte PDU and a 21-byte frame.
    const bool regs = aExpect.Func == cReadInputRegs || aExpect.Func == cReadHoldingRegs;
    if (regs && (func == cReadInputRegs || func == cReadHoldingRegs)) {
        if (aAvail < 3)
            return needMore();
        return fixed({size_t(aFrame[2]) + 2});
    }
    if (func != aExpect.Func)
        return r;
    // There is no layout for this function, so Take searches for a CRC that holds instead.
    if (func != cKroFunc) {
        r.Kind = TFrameLengths::flFree;
        return r;
    }
    if (aAvail < 4)
        return needMore();
    const uint8_t type = aFrame[3];
    // A negative Type accepts any type.
    if (aExpect.Type >= 0 && type != aExpect.Type)
        return r;
    switch (type) {
    case ktHeartbeat:
        r.Kind = TFrameLengths::flFree;
        return r;
    case ktUnitInfo:
    case ktHistUnitInfo:
        return fixed({4 + sizeof(TUnitInfo)});
    case ktChanInfo:
        return fixed({4 + sizeof(TChanInfo)});
    case ktHistChanInfo:
        return fixed({5 + sizeof(TChanInfo)});
    case ktHistRecInfo:
        // Both lengths are tried, shortest first: the bare head, or the head with a record of
        // unit-information size.
        return fixed({4, 4 + sizeof(TUnitInfo)});
    case ktHistSumData:
        return fixed({4 + sizeof(TSumData)});
    case ktSumData:
    case ktHistList:
        if (aAvail < 5)
            return needMore();
        // Frame byte 4 is PDU byte 3, the entry count N, giving a frame of 4 + 8N + 3 bytes.
        return fixed({4 + 8 * size_t(aFrame[4])});
    case ktHistData:
        if (aAvail < 6)
            return needMore();
        // Frame bytes 4–5 are the PDU's big-endian block size: 0x0400 gives a 1029-byte PDU and a
        // 1032-byte frame.
        return fixed({5 + (size_t(aFrame[4]) << 8 | aFrame[5])});
    default:
        return r;
    }
}

} // namespace

// RegBytes is set only for counts from 1 to 125, as 2 × count; otherwise it keeps its default, and
// ReplyMatches skips the check while RegBytes is negative.
TReplyExpect ExpectReply(uint8_t aAddr, const uint8_t* aPdu, size_t aLen) {
    TReplyExpect e;
    e.Addr = aAddr;
    if (aLen < 1)
        return e;
    e.Func = aPdu[0];
    if ((e.Func == cReadInputRegs || e.Func == cReadHoldingRegs) && aLen >= 5) {
        const int count = aPdu[3] << 8 | aPdu[4];
        if (count > 0 && count <= 125)
            e.RegBytes = 2 * count;
    }
    if (e.Func == cKroFunc && aLen >= 3) {
        e.Type = aPdu[2];
        // The channel records name their channel: 41 FD 02 i and 41 FD 07 f i, in the request and
        // in the reply alike.
        if (e.Type == ktChanInfo && aLen >= 4) {
            e.Chan = aPdu[3];
            e.ChanAt = 3;
        } else if (e.Type == ktHistChanInfo && aLen >= 5) {
            e.Chan = aPdu[4];
            e.ChanAt = 4;
        }
    }
    return e;
}

// Checks run in order: address, then the exception reply, which is accepted before the type and
// channel checks because it carries neither, then function, register bytes, type and channel. The
// reason is written only when aWhy is non-null.
bool ReplyMatches(const TReplyExpect& aExpect, uint8_t aAddr, const uint8_t* aPdu, size_t aLen,
                  std::string* aWhy) {
    auto no = [aWhy](const char* aText) {
        if (aWhy)
            *aWhy = aText;
        return false;
    };
    if (aAddr != aExpect.Addr)
        return no("another address");
    if (aLen < 1)
        return no("empty reply");
    const uint8_t func = aPdu[0];
    if (func == (aExpect.Func | 0x80))
        return true; // the device's exception reply to this request
    const bool regs = aExpect.Func == cReadInputRegs || aExpect.Func == cReadHoldingRegs;
    if (func != aExpect.Func && !(regs && (func == cReadInputRegs || func == cReadHoldingRegs)))
        return no("another function");
    // A late reply to a read of another size (another recorder's count, a version change).
    if (regs && aExpect.RegBytes >= 0 && (aLen < 2 || aPdu[1] != aExpect.RegBytes))
        return no("another register count");
    if (aExpect.Type >= 0 && (aLen < 3 || aPdu[2] != aExpect.Type))
        return no("another type");
    if (aExpect.Chan >= 0 && (aLen <= aExpect.ChanAt || aPdu[aExpect.ChanAt] != aExpect.Chan))
        return no("another channel");
    return true;
}

// The difference is read as a signed 16-bit value, so the order holds across wrap-around: aTid
// 0xFFFF against aRef 0x0001 gives 0xFFFE, which is -2, so the result is true.
bool TidBefore(uint16_t aTid, uint16_t aRef) {
    return static_cast<int16_t>(static_cast<uint16_t>(aTid - aRef)) < 0;
}

// Input longer than the capacity keeps only its last cCapacity bytes; then the oldest buffered
// bytes make room. Returns the total number of bytes discarded.
size_t TRtuFramer::Push(const uint8_t* aData, size_t aLen) {
    size_t dropped = 0;
    if (aLen > cCapacity) {
        dropped += aLen - cCapacity;
        aData += aLen - cCapacity;
        aLen = cCapacity;
    }
    if (FLen + aLen > cCapacity) {
        size_t n = FLen + aLen - cCapacity;
        Drop(n);
        dropped += n;
    }
    std::memcpy(FBuf + FLen, aData, aLen);
    FLen += aLen;
    return dropped;
}

// Clamped to the bytes held; the rest moves to the front of the buffer.
void TRtuFramer::Drop(size_t aCount) {
    aCount = std::min(aCount, FLen);
    std::memmove(FBuf, FBuf + aCount, FLen - aCount);
    FLen -= aCount;
}

// Starts are scanned from the front, so the earliest valid frame wins. aSkipped counts the bytes
// discarded before it, or the bytes dropped when no frame is found.
bool TRtuFramer::Take(const TReplyExpect& aExpect, TBytes& aPdu, size_t& aSkipped) {
    aSkipped = 0;
    // The first start that waits for more bytes: bytes before it can be dropped once nothing
    // complete is found.
    size_t firstWaiting = FLen;
    for (size_t s = 0; s < FLen; ++s) {
        const uint8_t* frame = FBuf + s;
        const size_t avail = FLen - s;
        TFrameLengths lens = FrameLengths(aExpect, frame, avail);
        size_t found = 0;
        bool waiting = false;
        switch (lens.Kind) {
        case TFrameLengths::flNoStart:
            break;
        case TFrameLengths::flNeedMore:
            waiting = true;
            break;
        case TFrameLengths::flFixed:
            // Candidate lengths are tried in order. A length beyond the buffer's capacity can
            // never complete, so the start is abandoned rather than left waiting. A shorter length
            // whose CRC fails still waits for the longer one.
            for (int k = 0; k < lens.Count && !found; ++k) {
                size_t len = lens.Len[k];
                if (len > cCapacity)
                    break;
                if (avail < len) {
                    waiting = true;
                    break;
                }
                if (CrcOk(frame, len))
                    found = len;
            }
            break;
        case TFrameLengths::flFree:
            // Frames from 4 bytes (a 1-byte PDU) up to 35 bytes are tried. The start keeps waiting
            // only while fewer than 35 bytes are held and no CRC has matched.
            for (size_t len = 4; len <= std::min(avail, cFreeFrameMaxPdu + 3) && !found; ++len)
                if (CrcOk(frame, len))
                    found = len;
            waiting = !found && avail < cFreeFrameMaxPdu + 3;
            break;
        }
        if (found) {
            const uint8_t* pdu = frame + 1;
            const size_t pduLen = found - 3;
            // A frame that passes the CRC but answers another request is skipped, and the scan
            // goes on at the next byte.
            if (!ReplyMatches(aExpect, frame[0], pdu, pduLen)) {
                // A whole frame, but the answer to another request: it is no start of ours.
                continue;
            }
            aPdu.assign(pdu, pdu + pduLen);
            aSkipped = s;
            Drop(s + found);
            return true;
        }
        if (waiting && firstWaiting == FLen)
            firstWaiting = s;
    }
    // When no start is waiting, firstWaiting is still FLen and the whole buffer is dropped.
    aSkipped = firstWaiting;
    Drop(firstWaiting);
    return false;
}
