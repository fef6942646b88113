/*
 * Tests the recorder protocol's byte formats without any link. Every request step is built,
 * compared with its expected bytes and its command table entry, then parsed back. The tests check
 * request lengths known from a partial prefix, reply length rules by function and type, the head
 * that comes before a reply's record, and the word order of floats.
 */
#include "uAppUtils.h"
#include "uKroProtocol.h"
#include "uRecTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Prints the bytes as two-digit hex pairs separated by single spaces, the same form the expected
// strings use.
std::string Hex(const TBytes& aBytes) {
    return BytesToHex(aBytes.data(), aBytes.size());
}

// Reads one pair every three characters, so "41 FD" gives {0x41, 0xFD}. The i + 1 < size condition
// needs two digits before it reads a pair, so an empty string gives no bytes.
TBytes FromHex(const std::string& aText) {
    TBytes out;
    for (size_t i = 0; i + 1 < aText.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(aText.substr(i, 2), nullptr, 16)));
    return out;
}

// Only the fields a case sets differ from a default request, so reading the request back shows
// which fields each step carries.
TKroRequest Req(uint8_t aParam = 0, uint8_t aChan = 0, int32_t aBegin = 0, int32_t aEnd = 0) {
    TKroRequest r;
    r.Param = aParam;
    r.Chan = aChan;
    r.Begin = aBegin;
    r.End = aEnd;
    return r;
}

} // namespace

// Steps 12 and 18 are both named EnqC: the live channel request and the history one, which also
// carries a channel byte. In EnqRI, 0x01020304 goes out as 04 03 02 01 and -1 as FF FF FF FF, so
// both times are little-endian, followed by a trailing 00.
TEST(KroProtocol, EveryRequestHasItsBytesAndReadsBack) {
    struct TCase {
        int Step;
        TKroRequest Args;
        const char* Hex;
        const char* Name;
    };
    const TCase cases[] = {
        {22, Req(), "41 FD 00", "EnqHS"},
        {11, Req(), "41 FD 01 00", "EnqU"},
        {12, Req(5), "41 FD 02 05", "EnqC"},
        {14, Req(), "41 FD 03 00", "EnqRS"},
        {15, Req(), "41 FD 04 00", "HL"},
        {16, Req(2), "41 FD 05 02", "HU"},
        {17, Req(1, 0, 0x01020304, -1), "41 FD 06 01 04 03 02 01 FF FF FF FF 00", "EnqRI"},
        {18, Req(1, 7), "41 FD 07 01 07", "EnqC"},
        {19, Req(3), "41 FD 08 03", "HS"},
        {20, Req(1), "41 FD 09 01", "HD"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Hex);
        const TKroCmd* cmd = FindKroCmd(c.Step);
        ASSERT_NE(cmd, nullptr);
        EXPECT_STREQ(cmd->Name, c.Name);
        TBytes pdu = BuildKroRequest(c.Step, c.Args);
        EXPECT_EQ(Hex(pdu), c.Hex);
        EXPECT_EQ(pdu.size(), static_cast<size_t>(cmd->Len));

        // The simulator's side reads the same bytes back, and needs all of them.
        EXPECT_EQ(KroRequestLength(pdu.data(), pdu.size()), cmd->Len);
        TKroRequest back;
        ASSERT_TRUE(ParseKroRequest(pdu.data(), pdu.size(), back));
        EXPECT_EQ(back.Func, cKroFunc);
        EXPECT_EQ(back.Type, cmd->Type);
        EXPECT_EQ(back.Param, c.Args.Param);
        EXPECT_EQ(back.Chan, c.Args.Chan);
        EXPECT_EQ(back.Begin, c.Args.Begin);
        EXPECT_EQ(back.End, c.Args.End);
        // One byte short must not parse, so a request split across reads is never handled early.
        EXPECT_FALSE(ParseKroRequest(pdu.data(), pdu.size() - 1, back));
    }
    // Steps 0 and 23 lie outside the table's steps, so the lookup returns null for them.
    EXPECT_EQ(FindKroCmd(0), nullptr);
    EXPECT_EQ(FindKroCmd(23), nullptr);
}

// Function 04 reads input registers. For version 1, 16 channels asks for 16 registers at 0x0100.
// For version 0 it asks for 0x20 = 32 registers at 0, two registers for each channel's 4-byte
// float.
TEST(KroProtocol, ChannelDataRequestFollowsTheDataVersion) {
    EXPECT_EQ(Hex(BuildChanDataRequest(1, 16)), "04 01 00 00 10");
    EXPECT_EQ(Hex(BuildChanDataRequest(0, 16)), "04 00 00 00 20");
    TBytes pdu = BuildChanDataRequest(1, 16);
    TKroRequest back;
    ASSERT_TRUE(ParseKroRequest(pdu.data(), pdu.size(), back));
    EXPECT_EQ(back.Func, cReadInputRegs);
    EXPECT_EQ(back.Start, 0x0100);
    EXPECT_EQ(back.Count, 16);
}

// 0 means more bytes are needed. The 41 FD requests are sized by their type byte, so "41 FD 06"
// gives 13 and type 07 gives 5. Functions 04 and 03 have a fixed 5 bytes from the first byte
// alone. An unknown subfunction (FE), type (0A) or function (10) gives -1.
TEST(KroProtocol, RequestLengthWaitsForTheTypeAndRejectsWhatIsUnknown) {
    struct TCase {
        const char* Hex;
        int Length;
    };
    const TCase cases[] = {
        {"", 0},   {"41", 0}, {"41 FD", 0},     {"41 FD 06", 13}, {"41 FD 07", 5},
        {"04", 5}, {"03", 5}, {"41 FE 01", -1}, {"41 FD 0A", -1}, {"10", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Hex);
        TBytes b = FromHex(c.Hex);
        EXPECT_EQ(KroRequestLength(b.data(), b.size()), c.Length);
    }
}

// The unit info reply is 4 head bytes and a 128-byte record, 132 in all, and one byte more or less
// fails. The history channel reply has one more head byte than the live one (165 against 164).
// Accumulation entries are 8 bytes each, so count 2 needs 16 bytes. A record-info reply with a
// nonzero code must be exactly its 4-byte head. A data block's length byte must match its data,
// and 0 marks the end. An exception reply is rejected.
TEST(KroProtocol, ReplyLengthsAreCheckedByFunctionAndType) {
    TUnitInfo unit{};
    TChanInfo chan{};
    TSumData sum{};
    uint8_t data[16] = {};
    uint16_t regs[2] = {0x1234, 0xABCD};
    struct TCase {
        const char* What;
        TBytes Pdu;
        bool Ok;
    };
    auto cut = [](TBytes aPdu, int aDelta) {
        aPdu.resize(static_cast<size_t>(static_cast<int>(aPdu.size()) + aDelta));
        return aPdu;
    };
    const TBytes unitReply = BuildKroReply(ktUnitInfo, {0}, &unit, sizeof unit);
    const TCase cases[] = {
        {"unit info 132", unitReply, true},
        {"unit info 131", cut(unitReply, -1), false},
        {"unit info 133", cut(unitReply, 1), false},
        {"channel 164", BuildKroReply(ktChanInfo, {3}, &chan, sizeof chan), true},
        {"history channel 165", BuildKroReply(ktHistChanInfo, {1, 3}, &chan, sizeof chan), true},
        {"accumulation 2 entries", BuildKroReply(ktSumData, {2}, data, 16), true},
        {"accumulation short", BuildKroReply(ktSumData, {2}, data, 15), false},
        {"history list none", BuildKroReply(ktHistList, {0}, nullptr, 0), true},
        {"record info", BuildKroReply(ktHistRecInfo, {0}, &unit, 128), true},
        {"record info error", BuildKroReply(ktHistRecInfo, {2}, nullptr, 0), true},
        {"record info 5", BuildKroReply(ktHistRecInfo, {2, 0}, nullptr, 0), false},
        {"history accumulation", BuildKroReply(ktHistSumData, {0}, &sum, sizeof sum), true},
        {"data block 3", BuildKroReply(ktHistData, {0, 3}, data, 3), true},
        {"data block short", BuildKroReply(ktHistData, {0, 3}, data, 2), false},
        {"data end", BuildKroReply(ktHistData, {0, 0}, nullptr, 0), true},
        {"heartbeat", BuildKroReply(ktHeartbeat, {}, nullptr, 0), true},
        {"unknown type", BuildKroReply(static_cast<TKroType>(10), {0}, nullptr, 0), false},
        {"registers", BuildRegsReply(cReadInputRegs, regs, 2), true},
        {"registers short", cut(BuildRegsReply(cReadInputRegs, regs, 2), -1), false},
        {"exception", BuildExceptionReply(cKroFunc, 2), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(KroReplyLengthOk(c.Pdu.data(), c.Pdu.size()), c.Ok);
    }
}

// 165 = 5 head bytes and the 160-byte record. Axis sits in the record's last byte, so the reply's
// last byte shows that the record was copied. Register replies carry a byte count and then each
// register high byte first. An exception reply sets the top bit of the function (41 becomes C1),
// followed by the code.
TEST(KroProtocol, RepliesCarryTheirHeadBeforeTheRecord) {
    TChanInfo chan{};
    chan.Axis = 4;
    TBytes reply = BuildKroReply(ktHistChanInfo, {1, 7}, &chan, sizeof chan);
    ASSERT_EQ(reply.size(), 165u);
    EXPECT_EQ(Hex(TBytes(reply.begin(), reply.begin() + 5)), "41 FD 07 01 07");
    EXPECT_EQ(reply.back(), 4); // the record is copied byte for byte
    uint16_t regs[2] = {0x1234, 0xABCD};
    EXPECT_EQ(Hex(BuildRegsReply(cReadInputRegs, regs, 2)), "04 04 12 34 AB CD");
    EXPECT_EQ(Hex(BuildExceptionReply(cKroFunc, 2)), "C1 02");
}

TEST(KroProtocol, FloatValuesTravelLowRegisterFirst) {
    const uint8_t one[4] = {0x00, 0x00, 0x3F, 0x80};
    EXPECT_EQ(Byte4ToSingle(one), 1.0f);
    for (float v : {1.0f, -2.5f, 123.456f, 0.0f, 1e-20f}) {
        uint8_t wire[4];
        SingleToByte4(v, wire);
        EXPECT_EQ(Byte4ToSingle(wire), v);
    }
    uint8_t wire[4];
    SingleToByte4(-2.5f, wire); // 0xC0200000
    EXPECT_EQ(BytesToHex(wire, 4), "00 00 C0 20");
}
