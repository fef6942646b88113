/*
 * Builds and reads the recorder's request PDUs and checks the lengths of its replies, all driven
 * by one command table whose rows are found by step or, for function 0x41, by type byte. A request
 * is built by taking its step's row and filling a zeroed PDU of the row's length according to the
 * row's layout. A received request is first sized from its function and type, so a caller can tell
 * an incomplete PDU (0) from an unknown one (-1), and is parsed only at exactly that size. Reply
 * builders and the byte-order helpers cover the other direction and the field encodings.
 */
#include "uKroProtocol.h"

#include <bit>
#include <cstring>

namespace {

// clang-format off
const TKroCmd cKroCmds[] = {
    // step name     func       type            args        len hint                               translate
    {22, "EnqHS", cKroFunc,       ktHeartbeat,    kaNone,     3,  "Enq heart beat: ",                false},
    {11, "EnqU",  cKroFunc,       ktUnitInfo,     kaParam,    4,  "Reading unit infomation",         true},
    {12, "EnqC",  cKroFunc,       ktChanInfo,     kaParam,    4,  "Reading channel[%d] infomation",  true},
    {14, "EnqRS", cKroFunc,       ktSumData,      kaParam,    4,  "Reading accumulation data",       true},
    {13, "EnqD",  cReadInputRegs, 0,              kaRegs,     5,  "Enq Chan Data",                   false},
    {15, "HL",    cKroFunc,       ktHistList,     kaParam,    4,  "Reading history file list",       true},
    {16, "HU",    cKroFunc,       ktHistUnitInfo, kaParam,    4,  "Reading history unit info",       true},
    {17, "EnqRI", cKroFunc,       ktHistRecInfo,  kaRange,    13, "read his rec",                    false},
    {18, "EnqC",  cKroFunc,       ktHistChanInfo, kaFileChan, 5,  "Reading channel[%d] infomation",  true},
    {19, "HS",    cKroFunc,       ktHistSumData,  kaParam,    4,  nullptr,                           false},
    {20, "HD",    cKroFunc,       ktHistData,     kaParam,    4,  "Downloading: ",                   true},
};
// clang-format on

const TKroCmd* FindByType(uint8_t aType) {
    // The Func test matters: the "EnqD" row has Type 0, the same value as ktHeartbeat, and without
    // the test a 41 FD 00 request would be matched to a register read.
    for (const TKroCmd& c : cKroCmds)
        if (c.Func == cKroFunc && c.Type == aType)
            return &c;
    return nullptr;
}

// Most significant byte first: 01 02 gives 0x0102.
uint16_t GetBE16(const uint8_t* aP) {
    return static_cast<uint16_t>(aP[0] << 8 | aP[1]);
}

void PutBE16(uint16_t aValue, uint8_t* aP) {
    aP[0] = static_cast<uint8_t>(aValue >> 8);
    aP[1] = static_cast<uint8_t>(aValue);
}

} // namespace

std::span<const TKroCmd> KroCmds() {
    return cKroCmds;
}

// Linear scan; the first row with the step wins, and each step appears in only one row.
const TKroCmd* FindKroCmd(int aStep) {
    for (const TKroCmd& c : cKroCmds)
        if (c.Step == aStep)
            return &c;
    return nullptr;
}

// An unknown step gives an empty PDU. The PDU is zero-filled to the row's length, so bytes that no
// layout sets stay 0.
TBytes BuildKroRequest(int aStep, const TKroRequest& aReq) {
    const TKroCmd* cmd = FindKroCmd(aStep);
    if (!cmd)
        return {};
    TBytes pdu(static_cast<size_t>(cmd->Len), 0);
    pdu[0] = cmd->Func;
    // Register reads carry no sub-function or type: function, start and count make 5 bytes.
    if (cmd->Args == kaRegs) {
        PutBE16(aReq.Start, &pdu[1]);
        PutBE16(aReq.Count, &pdu[3]);
        return pdu;
    }
    pdu[1] = cKroSubFunc;
    pdu[2] = cmd->Type;
    // Example for step 17 with Param 2, Begin 0x100 and End 0x200: 41 FD 06 02 00 01 00 00 00 02
    // 00 00 00, 13 bytes.
    switch (cmd->Args) {
    case kaParam:
        pdu[3] = aReq.Param;
        break;
    case kaFileChan:
        pdu[3] = aReq.Param;
        pdu[4] = aReq.Chan;
        break;
    case kaRange:
        pdu[3] = aReq.Param;
        PutLE32(aReq.Begin, &pdu[4]);
        PutLE32(aReq.End, &pdu[8]);
        break; // byte 12 stays 0
    default:
        break;
    }
    return pdu;
}

// Version 1 reads one raw register per channel from 0x0100; any other version reads two per
// channel from 0x0000. For 8 channels at version 0 this gives 04 00 00 00 10.
TBytes BuildChanDataRequest(int aVersion, int aChanCount) {
    TKroRequest req;
    if (aVersion == 1) {
        req.Start = cRawRegBase;
        req.Count = static_cast<uint16_t>(aChanCount);
    } else {
        req.Start = cFloatRegBase;
        req.Count = static_cast<uint16_t>(2 * aChanCount);
    }
    return BuildKroRequest(13, req);
}

// 0 asks the caller to wait for more bytes. Register reads are always 5 bytes. A 0x41 request
// needs 3 bytes before its type, and with it the table row, is known.
int KroRequestLength(const uint8_t* aPdu, size_t aAvail) {
    if (aAvail < 1)
        return 0;
    if (aPdu[0] == cReadInputRegs || aPdu[0] == cReadHoldingRegs)
        return 5;
    if (aPdu[0] != cKroFunc)
        return -1;
    if (aAvail < 3)
        return 0;
    if (aPdu[1] != cKroSubFunc)
        return -1;
    const TKroCmd* cmd = FindByType(aPdu[2]);
    return cmd ? cmd->Len : -1;
}

// FindByType cannot return nullptr below: KroRequestLength has already returned a positive length
// for this type. For a register read, Func keeps the function actually received (0x03 or 0x04).
bool ParseKroRequest(const uint8_t* aPdu, size_t aLen, TKroRequest& aReq) {
    int len = KroRequestLength(aPdu, aLen);
    if (len <= 0 || static_cast<size_t>(len) != aLen)
        return false;
    aReq = TKroRequest{};
    aReq.Func = aPdu[0];
    if (aPdu[0] != cKroFunc) {
        aReq.Start = GetBE16(&aPdu[1]);
        aReq.Count = GetBE16(&aPdu[3]);
        return true;
    }
    const TKroCmd* cmd = FindByType(aPdu[2]);
    aReq.Type = aPdu[2];
    // Only kaNone rows (the 3-byte heartbeat) have no byte 3.
    if (cmd->Args != kaNone)
        aReq.Param = aPdu[3];
    if (cmd->Args == kaFileChan)
        aReq.Chan = aPdu[4];
    if (cmd->Args == kaRange) {
        aReq.Begin = GetLE32(&aPdu[4]);
        aReq.End = GetLE32(&aPdu[8]);
    }
    return true;
}

// The heartbeat is accepted at any length from 3 bytes. A record information reply is valid either
// bare (4 bytes) or with a 128-byte record.
bool KroReplyLengthOk(const uint8_t* aPdu, size_t aLen) {
    if (aLen < 2)
        return false;
    if (aPdu[0] == cReadInputRegs || aPdu[0] == cReadHoldingRegs)
        return aLen == static_cast<size_t>(aPdu[1]) + 2;
    if (aPdu[0] != cKroFunc || aLen < 3)
        return false;
    switch (aPdu[2]) {
    case ktHeartbeat:
        return true;
    case ktUnitInfo:
    case ktHistUnitInfo:
        return aLen == 4 + 128;
    case ktChanInfo:
        return aLen == 4 + 160;
    case ktSumData:
    case ktHistList:
        // The aLen >= 4 test comes first, so byte 3 is read only when it exists. Byte 3 gives the
        // entry count N: N = 3 needs 28 bytes.
        return aLen >= 4 && aLen == 4 + 8 * static_cast<size_t>(aPdu[3]);
    case ktHistRecInfo:
        return aLen == 4 + 128 || aLen == 4;
    case ktHistChanInfo:
        return aLen == 5 + 160;
    case ktHistSumData:
        return aLen == 4 + 512;
    case ktHistData:
        // Bytes 3–4 give the block size big-endian: 00 00 makes a 5-byte empty block, and 04 00 a
        // block of 1029 bytes.
        return aLen >= 5 && aLen == 5 + static_cast<size_t>(GetBE16(&aPdu[3]));
    default:
        return false;
    }
}

// aData is not read when aSize is 0, so it may be null then.
TBytes BuildKroReply(TKroType aType, std::initializer_list<uint8_t> aHead, const void* aData, size_t aSize) {
    TBytes pdu{cKroFunc, cKroSubFunc, aType};
    pdu.insert(pdu.end(), aHead.begin(), aHead.end());
    if (aSize > 0) {
        const auto* p = static_cast<const uint8_t*>(aData);
        pdu.insert(pdu.end(), p, p + aSize);
    }
    return pdu;
}

// Example: registers 0x0001 and 0x3F80 give 04 04 00 01 3F 80.
TBytes BuildRegsReply(uint8_t aFunc, const uint16_t* aRegs, size_t aCount) {
    TBytes pdu(2 + 2 * aCount);
    pdu[0] = aFunc;
    pdu[1] = static_cast<uint8_t>(2 * aCount);
    for (size_t k = 0; k < aCount; ++k)
        PutBE16(aRegs[k], &pdu[2 + 2 * k]);
    return pdu;
}

// Example: function 0x04 with code 2 gives 84 02.
TBytes BuildExceptionReply(uint8_t aFunc, uint8_t aCode) {
    return {static_cast<uint8_t>(aFunc | 0x80), aCode};
}

// The second register holds the high half: wire bytes 00 00 40 00 give bits 0x40000000, which is
// 2.0.
float Byte4ToSingle(const uint8_t* aP) {
    uint32_t bits = uint32_t(aP[2]) << 24 | uint32_t(aP[3]) << 16 | uint32_t(aP[0]) << 8 | uint32_t(aP[1]);
    return std::bit_cast<float>(bits);
}

// Inverse of Byte4ToSingle: the low 16 bits go first, then the high 16 bits, each big-endian.
void SingleToByte4(float aValue, uint8_t* aP) {
    uint32_t bits = std::bit_cast<uint32_t>(aValue);
    aP[0] = static_cast<uint8_t>(bits >> 8);
    aP[1] = static_cast<uint8_t>(bits);
    aP[2] = static_cast<uint8_t>(bits >> 24);
    aP[3] = static_cast<uint8_t>(bits >> 16);
}

// Example: 10 00 00 00 is 16, and FF FF FF FF becomes -1 through the signed cast.
int32_t GetLE32(const uint8_t* aP) {
    return static_cast<int32_t>(uint32_t(aP[0]) | uint32_t(aP[1]) << 8 | uint32_t(aP[2]) << 16 |
                                uint32_t(aP[3]) << 24);
}

// Lowest byte first, the inverse of GetLE32.
void PutLE32(int32_t aValue, uint8_t* aP) {
    auto v = static_cast<uint32_t>(aValue);
    for (int k = 0; k < 4; ++k)
        aP[k] = static_cast<uint8_t>(v >> (8 * k));
}
