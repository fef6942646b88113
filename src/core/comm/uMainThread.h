// Reaching the main thread from worker threads.
//
// The core posts calls to the main thread through one poster that the program installs at start:
// the station posts them to its window event loop; kro-cli and the tests use TMainQueue and pump
// it themselves. A TMsgWindow is the core's hidden window: numbered messages posted to it run its
// window procedure in the main thread, and those still on their way when it is destroyed are
// dropped, so nothing reaches an object that is gone.
#pragma once

#include "uMsgQueue.h"

#include <functional>
#include <memory>

class TMainThreadPoster {
public:
    virtual ~TMainThreadPoster() = default;
    // Runs aCall later in the main thread; may be called from any thread.
    virtual void PostToMain(std::function<void()> aCall) = 0;
};

// Not owned; nullptr removes it (posting then fails).
void SetMainThreadPoster(TMainThreadPoster* aPoster);
// False when no poster is installed: the call is dropped.
bool PostToMainThread(std::function<void()> aCall);

// The main thread's queue of a program without a window event loop.
class TMainQueue : public TMainThreadPoster {
public:
    void PostToMain(std::function<void()> aCall) override;
    // Runs every call waiting now (and those they post meanwhile); returns how many ran.
    int ProcessMessages();
    // Pumps, sleeping 1 ms between rounds, until aDone is true or aTimeoutMs have passed; returns
    // aDone's last answer.
    bool ProcessUntil(const std::function<bool()>& aDone, int aTimeoutMs);

private:
    TMsgQueue FQueue;
};

class TMsgWindow {
public:
    using TWndProc = std::function<void(const TMessage& aMsg)>;
    explicit TMsgWindow(TWndProc aWndProc);
    ~TMsgWindow();
    TMsgWindow(const TMsgWindow&) = delete;
    TMsgWindow& operator=(const TMsgWindow&) = delete;

    // Posts a message to the window; false when it cannot reach the main thread.
    bool PostMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam);
    // Posts a call that runs in the main thread only while the window still exists.
    bool PostCall(std::function<void()> aCall);

private:
    struct TState;
    std::shared_ptr<TState> FState;
};
