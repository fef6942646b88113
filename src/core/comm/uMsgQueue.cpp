/*
 * A FIFO of messages behind one mutex: Post appends at the back, and Peek pops the front without
 * waiting.
 */
#include "uMsgQueue.h"

void TMsgQueue::Post(TMessage aMsg) {
    std::lock_guard<std::mutex> lock(FLock);
    FItems.push_back(std::move(aMsg));
}

bool TMsgQueue::Peek(TMessage& aMsg) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FItems.empty())
        return false;
    aMsg = std::move(FItems.front());
    FItems.pop_front();
    return true;
}

void TMsgQueue::Clear() {
    // The items are destroyed after the lock is released, together with any state their calls
    // hold.
    std::deque<TMessage> old;
    {
        std::lock_guard<std::mutex> lock(FLock);
        old.swap(FItems);
    }
}

bool TMsgQueue::Empty() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FItems.empty();
}
