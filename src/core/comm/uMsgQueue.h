// TMsgQueue: the posted messages of one thread, in the order they were posted.
//
// A message carries the station's message number with its two arguments, or a call to run. Any
// thread may post; the owning thread takes them out one at a time without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// The station's message numbers start at the first user message.
constexpr uint32_t WM_USER = 0x400;

struct TMessage {
    uint32_t Msg = 0;
    void* WParam = nullptr;
    intptr_t LParam = 0;
    std::function<void()> Call; // set for a posted call instead of a numbered message
};

class TMsgQueue {
public:
    void Post(TMessage aMsg);
    // Takes the oldest message out; false when there is none.
    bool Peek(TMessage& aMsg);
    void Clear();
    bool Empty() const;

private:
    mutable std::mutex FLock;
    std::deque<TMessage> FItems;
};
