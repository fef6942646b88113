// Serial reply framing and reply matching, byte by byte, without a wire.
#include "uAppUtils.h"
#include "uLinkFrame.h"
#include "uMbLinker.h"
#include "uRecTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hex strings let a failing EXPECT_EQ print both byte sequences readably; every byte comparison in
// this file goes through them.
std::string Hex(const TBytes& aBytes) {
    return BytesToHex(aBytes.data(), aBytes.size());
}

// An RTU frame: address, PDU, CRC low byte first.
TBytes Rtu(uint8_t aAddr, const TBytes& aPdu) {
    TBytes f{aAddr};
    f.insert(f.end(), aPdu.begin(), aPdu.end());
    // ModbusCrc16 runs over address and PDU and hands back the two CRC bytes through its
    // references, so a 6-byte PDU becomes a 9-byte frame.
    uint8_t lo = 0, hi = 0;
    ModbusCrc16(f.data(), f.size(), lo, hi);
    f.push_back(lo);
    f.push_back(hi);
    return f;
}

// Parts are joined in the given order, so a stray frame put first reaches the framer before the
// reply the test expects.
TBytes Cat(std::vector<TBytes> aParts) {
    TBytes out;
    for (const TBytes& p : aParts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The head bytes and aSize copies of aFill go to BuildKroReply; a different fill, such as 0x55,
// lets a test tell its own record from others of the same type and size.
TBytes Record(TKroType aType, std::initializer_list<uint8_t> aHead, size_t aSize, uint8_t aFill = 0x11) {
    TBytes data(aSize, aFill);
    return BuildKroReply(aType, aHead, data.data(), data.size());
}

const TBytes cUnitReq = BuildKroRequest(11, {});
// Only Param is set, to the channel; the matching test shows that a record for another channel
// does not answer this request.
TBytes ChanReq(uint8_t aChan) {
    TKroRequest r;
    r.Param = aChan;
    return BuildKroRequest(12, r);
}
// Two registers are read, so the expected channel-values reply is 04, a byte count of 4, then four
// data bytes.
const TBytes cDataReq = BuildChanDataRequest(1, 2); // 04 01 00 00 02

// Feeds aWire to a framer in chunks of aChunk bytes; the PDU taken and the chunk it completed in.
struct TFramed {
    bool Got = false;
    TBytes Pdu;
    size_t AtByte = 0; // bytes pushed when the frame was taken
};
// Each call uses a fresh framer, so no bytes carry over between cases. Take is tried after every
// push and the loop stops at the first success, so AtByte is the end of the chunk that completed
// the frame. Example: a 9-byte wire in chunks of 7 pushes 7 bytes, then 2, and a correct framer
// reports AtByte 9.
TFramed Feed(const TReplyExpect& aExpect, const TBytes& aWire, size_t aChunk) {
    TRtuFramer framer;
    TFramed r;
    // Take reports the skipped count here; these tests do not check it.
    size_t skipped = 0;
    for (size_t pos = 0; pos < aWire.size() && !r.Got; pos += aChunk) {
        // The last chunk is shorter when the wire length is not a multiple of aChunk.
        size_t n = std::min(aChunk, aWire.size() - pos);
        framer.Push(aWire.data() + pos, n);
        if (framer.Take(aExpect, r.Pdu, skipped)) {
            r.Got = true;
            r.AtByte = pos + n;
        }
    }
    return r;
}

} // namespace

TEST(LinkFrame, ARtuReplyIsTakenAtTheLengthItsFunctionGivesWhateverTheChunks) {
    const TBytes unit = Record(ktUnitInfo, {0}, sizeof(TUnitInfo));
    const TBytes chan3 = Record(ktChanInfo, {3}, sizeof(TChanInfo));
    // Byte count 4 after the function, then four bytes, so the length is known from the third
    // byte.
    const TBytes data{0x04, 0x04, 0x12, 0x34, 0xAB, 0xCD};
    const TBytes heartbeat{0x41, 0xFD, 0x00};
    // This reply and recInfo answer the same request 17, so the framer has to tell their lengths
    // apart from the reply's own bytes rather than from the request.
    const TBytes recInfoErr{0x41, 0xFD, 0x06, 0x02};
    const TBytes recInfo = Record(ktHistRecInfo, {0}, sizeof(TRecInfo));
    const TBytes histData = Record(ktHistData, {0x00, 0x05}, 5);
    const TBytes sums = Record(ktSumData, {2}, 16);
    TKroRequest hr;
    hr.Param = 1;
    struct TCase {
        const char* Name;
        TBytes Request;
        TBytes Reply;
    };
    const TCase cases[] = {
        {"unit information", cUnitReq, unit},
        {"channel 3", ChanReq(3), chan3},
        {"channel values", cDataReq, data},
        {"exception reply", cDataReq, {0x84, 0x02}},
        {"heartbeat", BuildKroRequest(22, {}), heartbeat},
        {"refused range", BuildKroRequest(17, hr), recInfoErr},
        {"record information", BuildKroRequest(17, hr), recInfo},
        {"data block", BuildKroRequest(20, hr), histData},
        {"accumulation", BuildKroRequest(14, {}), sums},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes wire = Rtu(1, c.Reply);
        const TReplyExpect expect = ExpectReply(1, c.Request.data(), c.Request.size());
        // One byte at a time, two, seven, and the whole frame at once; each one must end on the
        // frame's last byte.
        for (size_t chunk : {size_t(1), size_t(2), size_t(7), wire.size()}) {
            SCOPED_TRACE(chunk);
            TFramed got = Feed(expect, wire, chunk);
            ASSERT_TRUE(got.Got);
            EXPECT_EQ(Hex(got.Pdu), Hex(c.Reply));
            EXPECT_EQ(got.AtByte, wire.size()); // not one byte early
        }
    }
}

TEST(LinkFrame, AFrameWhoseCutEndLooksLikeACrcIsNotTakenEarly) {
    // A reply of two channel values whose last byte, arriving alone, leaves in front of it bytes
    // that pass for a frame with a good CRC: the test a CRC over whatever has arrived would take.
    TBytes cut;
    TBytes whole;
    // Searches the 16-bit range for the first last register value v whose 9-byte frame, cut one
    // byte short, has its own first six bytes followed by a valid CRC of them. The cut's last two
    // bytes are v's low byte and the real CRC's low byte, so the cut passes for a shorter frame
    // with a good CRC.
    for (int v = 0; v < 0x10000 && cut.empty(); ++v) {
        TBytes pdu{0x04, 0x04, 0x12, 0x34, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        TBytes frame = Rtu(1, pdu);
        TBytes head(frame.begin(), frame.end() - 1);
        uint8_t lo = 0, hi = 0;
        ModbusCrc16(head.data(), head.size() - 2, lo, hi);
        if (head[head.size() - 2] == lo && head[head.size() - 1] == hi) {
            cut = head;
            whole = frame;
        }
    }
    // Guards the rest of the test against a search that found no such value.
    ASSERT_FALSE(cut.empty());
    const TReplyExpect expect = ExpectReply(1, cDataReq.data(), cDataReq.size());
    TRtuFramer framer;
    TBytes pdu;
    size_t skipped = 0;
    framer.Push(cut.data(), cut.size());
    // Eight bytes with a good CRC at their end are still one byte short of the length a
    // two-register reply must have.
    EXPECT_FALSE(framer.Take(expect, pdu, skipped));
    framer.Push(&whole.back(), 1);
    ASSERT_TRUE(framer.Take(expect, pdu, skipped));
    // The PDU is the whole frame without its leading address and its two CRC bytes.
    EXPECT_EQ(Hex(pdu), Hex(TBytes(whole.begin() + 1, whole.end() - 2)));
}

TEST(LinkFrame, BytesThatStartNoReplyOfTheRequestAreSkipped) {
    const TBytes chan5 = Record(ktChanInfo, {5}, sizeof(TChanInfo), 0x55);
    const TBytes ours = Rtu(1, chan5);
    TBytes badCrc = ours;
    // Flipping every bit of the CRC's high byte keeps the length but spoils the check.
    badCrc.back() ^= 0xFF;
    struct TCase {
        const char* Name;
        TBytes Before;
    };
    const TCase cases[] = {
        {"garbage", TBytes(40, 0xFF)},
        {"the late reply of a unit request", Rtu(1, Record(ktUnitInfo, {0}, sizeof(TUnitInfo)))},
        {"another channel's record", Rtu(1, Record(ktChanInfo, {4}, sizeof(TChanInfo)))},
        {"another device's reply", Rtu(2, Record(ktChanInfo, {5}, sizeof(TChanInfo)))},
        {"channel values", Rtu(1, {0x04, 0x02, 0x00, 0x01})},
        {"a frame with a bad CRC", badCrc},
        {"an address and a function, then nothing", {0x01, 0x41}},
    };
    const TBytes req = ChanReq(5);
    const TReplyExpect expect = ExpectReply(1, req.data(), req.size());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // In one chunk (two frames at once) and byte by byte.
        for (size_t chunk : {size_t(1), size_t(4096)}) {
            TFramed got = Feed(expect, Cat({c.Before, ours}), chunk);
            ASSERT_TRUE(got.Got);
            EXPECT_EQ(Hex(got.Pdu), Hex(chan5));
        }
    }
}

TEST(LinkFrame, ALateReadOfAnotherRegisterCountIsSkipped) {
    // The reply to a read of one register arrives late, in the window of a read of two.
    const TBytes late = Rtu(1, {0x04, 0x02, 0x00, 0x01});
    // The stray reply has byte count 2 and ours has 4; only the count tells them apart, since
    // address and function are equal.
    const TBytes ours = Rtu(1, {0x04, 0x04, 0x12, 0x34, 0xAB, 0xCD});
    const TReplyExpect expect = ExpectReply(1, cDataReq.data(), cDataReq.size());
    for (size_t chunk : {size_t(1), size_t(4096)}) {
        TFramed got = Feed(expect, Cat({late, ours}), chunk);
        ASSERT_TRUE(got.Got);
        EXPECT_EQ(Hex(got.Pdu), "04 04 12 34 AB CD");
    }
}

TEST(LinkFrame, TheBufferNeverOverflows) {
    TRtuFramer framer;
    const TBytes junk(3000, 0x01); // every byte could be the address of the reply
    // Push returns the number of bytes it could not store: the part of the 3000 beyond the
    // capacity.
    EXPECT_EQ(framer.Push(junk.data(), junk.size()), 3000 - TRtuFramer::cCapacity);
    EXPECT_EQ(framer.Size(), TRtuFramer::cCapacity);
    // A full buffer stores none of the next ten bytes and stays at its capacity.
    EXPECT_EQ(framer.Push(junk.data(), 10), 10u);
    EXPECT_EQ(framer.Size(), TRtuFramer::cCapacity);
}

TEST(LinkFrame, AReplyMatchesItsRequestByAddressFunctionTypeAndChannel) {
    const TBytes unit = Record(ktUnitInfo, {0}, sizeof(TUnitInfo));
    const TBytes chan2 = Record(ktChanInfo, {2}, sizeof(TChanInfo));
    const TBytes data{0x04, 0x04, 0x00, 0x07, 0x00, 0x08};
    TKroRequest hc;
    hc.Param = 1;
    hc.Chan = 2;
    const TBytes histChanReq = BuildKroRequest(18, hc); // 41 FD 07 01 02
    struct TCase {
        const char* Name;
        TBytes Request;
        uint8_t Addr;
        TBytes Reply;
        bool Matches;
    };
    // A reply must agree on address, function, record type and channel. A function-3 reply is
    // accepted for this function-4 request, and an exception reply only when it carries the
    // request's own function with the high bit set.
    const TCase cases[] = {
        {"unit information", cUnitReq, 1, unit, true},
        {"unit information from another address", cUnitReq, 2, unit, false},
        {"channel values for a unit request", cUnitReq, 1, data, false},
        {"channel 2 for channel 2", ChanReq(2), 1, chan2, true},
        {"channel 2 for channel 3", ChanReq(3), 1, chan2, false},
        {"unit information for a channel request", ChanReq(2), 1, unit, false},
        {"channel values", cDataReq, 1, data, true},
        {"channel values of another count", BuildChanDataRequest(1, 3), 1, data, false},
        {"holding registers for input registers", cDataReq, 1, {0x03, 0x04, 0x00, 0x07, 0x00, 0x08}, true},
        {"exception reply of the function", cDataReq, 1, {0x84, 0x02}, true},
        {"exception reply of another function", cDataReq, 1, {0xC1, 0x01}, false},
        {"history channel 2 of file 1", histChanReq, 1, Record(ktHistChanInfo, {1, 2}, sizeof(TChanInfo)),
         true},
        {"history channel 3 of file 1", histChanReq, 1, Record(ktHistChanInfo, {1, 3}, sizeof(TChanInfo)),
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TReplyExpect expect = ExpectReply(1, c.Request.data(), c.Request.size());
        EXPECT_EQ(ReplyMatches(expect, c.Addr, c.Reply.data(), c.Reply.size()), c.Matches);
    }
}

TEST(LinkFrame, TransactionIdsAndReconnectDelaysAcrossTheirLimits) {
    EXPECT_TRUE(TidBefore(1, 2));
    EXPECT_FALSE(TidBefore(2, 2));
    EXPECT_FALSE(TidBefore(3, 2));
    // Comparison is by distance through the wrap, not plain <: from 65000 forward to 10 is a step
    // of 546, so 65000 counts as earlier.
    EXPECT_TRUE(TidBefore(65535, 0)); // the counter wrapped: 65535 is the older one
    EXPECT_FALSE(TidBefore(0, 65535));
    EXPECT_TRUE(TidBefore(65000, 10));
    EXPECT_FALSE(TidBefore(10, 65000));

    const int delays[] = {0, 0, 250, 500, 1000, 2000, 4000, 5000, 5000};
    for (int failures = 0; failures < 9; ++failures)
        EXPECT_EQ(ReconnectDelayMs(failures), delays[failures]) << failures;
    EXPECT_EQ(ReconnectDelayMs(1000), 5000);
}
