// What a link expects back for a request, and the reassembly of serial (RTU) reply frames.
//
// A reply belongs to the request outstanding on its link only when it comes from the address the
// request went to, with the request's function (or its Modbus exception reply), for the recorder's
// function 0x41 with the request's type, for channel records with the request's channel, and for
// registers with as many as were asked for. A
// reply of another request (a late one, or one meant for another device on the line) never reaches
// a device as if it were the answer.
//
// Serial frames carry no length: a reply is complete at the length its function and type give
// (registers: byte count + 5; an exception reply: 5; 0x41 by its type), and its CRC is tested at
// that length only, so a frame whose last data byte happens to equal the low byte of the CRC of
// what precedes it is never taken early. Bytes that cannot start the expected reply are skipped one
// by one, so a reply behind garbage or behind another device's frame is still found.
#pragma once

#include "uKroProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The reply a request asks for.
struct TReplyExpect {
    uint8_t Addr = 0;
    uint8_t Func = 0;
    int Type = -1;     // 0x41: byte 2 of the reply
    int Chan = -1;     // channel records: the channel index in the reply ...
    size_t ChanAt = 0; // ... at this byte of the reply PDU
    int RegBytes = -1; // registers: the byte count of the reply (two per register asked for)
};

// The expectation of the request PDU aPdu (aLen bytes) sent to aAddr.
TReplyExpect ExpectReply(uint8_t aAddr, const uint8_t* aPdu, size_t aLen);
// Whether the reply PDU from aAddr answers the request of aExpect; on false aWhy says why.
bool ReplyMatches(const TReplyExpect& aExpect, uint8_t aAddr, const uint8_t* aPdu, size_t aLen,
                  std::string* aWhy = nullptr);

// Whether the TCP transaction id aTid comes before aRef. The counter wraps at 65535, so an id is
// older when it lies less than half the range behind (65535 comes before 0).
bool TidBefore(uint16_t aTid, uint16_t aRef);

// Collects the bytes of one serial reply and takes the frame out once it is complete. One framer per
// link, used by the linker thread only.
class TRtuFramer {
public:
    // The buffer of a serial link: no reply is longer.
    static constexpr size_t cCapacity = 2048;

    // Appends bytes; when they would overflow the buffer, the oldest bytes are dropped (they cannot
    // begin a frame that fits). Returns how many bytes were dropped.
    size_t Push(const uint8_t* aData, size_t aLen);
    // Looks for the reply of aExpect in what is held: skips bytes that cannot start it, and when a
    // whole frame with a good CRC is there, takes it out with the bytes before it and returns its
    // PDU (without address and CRC) in aPdu. False while more bytes are needed. aSkipped counts the
    // bytes dropped on the way.
    bool Take(const TReplyExpect& aExpect, TBytes& aPdu, size_t& aSkipped);
    void Clear() { FLen = 0; }
    size_t Size() const { return FLen; }

private:
    void Drop(size_t aCount);

    uint8_t FBuf[cCapacity]{};
    size_t FLen = 0;
};
