// The recorder's requests and replies as protocol data units (PDUs): function code and data,
// without the address and CRC of a serial frame or the header of a TCP frame (the link adds and
// removes those).
//
// A recorder answers the standard function 0x04 (read input registers: the channel values) and a
// function of its own, 0x41 with the sub-code 0xFD, whose third byte is the request type: unit and
// channel descriptions, accumulation totals, a heartbeat and the history file service. Requests are
// described by one table (step, command name, layout, hint text); the recorder and the simulator
// both build and read PDUs through it, so the two sides cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

using TBytes = std::vector<uint8_t>;

constexpr uint8_t cReadHoldingRegs = 0x03;
constexpr uint8_t cReadInputRegs = 0x04;
constexpr uint8_t cKroFunc = 0x41;
constexpr uint8_t cKroSubFunc = 0xFD;

// Registers of the channel values: version 0 keeps two per channel (a float) from 0x0000,
// version 1 one raw code per channel from 0x0100.
constexpr uint16_t cFloatRegBase = 0x0000;
constexpr uint16_t cRawRegBase = 0x0100;

// Byte 2 of a 0x41 request or reply.
enum TKroType : uint8_t {
    ktHeartbeat = 0,
    ktUnitInfo = 1,
    ktChanInfo = 2,
    ktSumData = 3,
    ktHistList = 4,
    ktHistUnitInfo = 5,
    ktHistRecInfo = 6,
    ktHistChanInfo = 7,
    ktHistSumData = 8,
    ktHistData = 9,
};

// How the data of a request follows its function (and type) bytes.
enum TKroArgs : uint8_t {
    kaNone,     // 41 FD t
    kaParam,    // 41 FD t p: p is a channel, a file, a resend flag or 0
    kaFileChan, // 41 FD t f i
    kaRange,    // 41 FD t f, begin (4), end (4), 00
    kaRegs,     // fc, start register (2), count (2), big-endian
};

struct TKroCmd {
    int Step;
    const char* Name; // the command's name in the log
    uint8_t Func;
    uint8_t Type; // for Func 0x41
    TKroArgs Args;
    int Len;          // PDU bytes
    const char* Hint; // progress hint; nullptr for none
    bool TranslateHint;
};

// One row per step that sends a request.
std::span<const TKroCmd> KroCmds();
const TKroCmd* FindKroCmd(int aStep); // nullptr for a step that sends nothing

// The arguments of one request; which fields count depends on the command's layout.
struct TKroRequest {
    uint8_t Func = 0;
    uint8_t Type = 0;
    uint8_t Param = 0;  // channel i, file f, resend flag r
    uint8_t Chan = 0;   // the channel of a history channel request (kaFileChan)
    int32_t Begin = 0;  // kaRange: seconds since 2000-01-01 00:00:00, little-endian on the wire
    int32_t End = 0;    //
    uint16_t Start = 0; // kaRegs
    uint16_t Count = 0; //
};

// The request PDU of aStep with the arguments in aReq (Func and Type come from the table).
TBytes BuildKroRequest(int aStep, const TKroRequest& aReq);
// "EnqD": the channel values of a recorder of data version aVersion with aChanCount channels.
TBytes BuildChanDataRequest(int aVersion, int aChanCount);

// The length of the request PDU at aPdu as far as aAvail bytes tell: the length, 0 when more
// bytes are needed to tell, -1 when the function or type is unknown.
int KroRequestLength(const uint8_t* aPdu, size_t aAvail);
// Reads a complete request PDU; false when its function, type or length is not a known request.
bool ParseKroRequest(const uint8_t* aPdu, size_t aLen, TKroRequest& aReq);

// Whether a reply PDU has the length that its function and type require. Replies of other
// functions (exception replies included) and unknown types are never ok.
bool KroReplyLengthOk(const uint8_t* aPdu, size_t aLen);

// Reply builders: 41 FD t, the head bytes, then aSize bytes of aData (a record in its file layout).
TBytes BuildKroReply(TKroType aType, std::initializer_list<uint8_t> aHead, const void* aData, size_t aSize);
// 04 (or 03), byte count, the registers big-endian.
TBytes BuildRegsReply(uint8_t aFunc, const uint16_t* aRegs, size_t aCount);
// The Modbus exception reply: function | 0x80, exception code.
TBytes BuildExceptionReply(uint8_t aFunc, uint8_t aCode);

// Channel values of version 0: an IEEE single whose wire bytes w0 w1 w2 w3 read w2 w3 w0 w1 most
// significant first (two registers, low half first, each big-endian): 1.0 is 00 00 3F 80.
float Byte4ToSingle(const uint8_t* aP);
void SingleToByte4(float aValue, uint8_t* aP);

// Little-endian signed 32-bit fields of the history service.
int32_t GetLE32(const uint8_t* aP);
void PutLE32(int32_t aValue, uint8_t* aP);
