/*
 * Carries calls from worker threads to the main thread through one poster held in an atomic
 * pointer. PostToMainThread returns false when no poster is installed. TMainQueue is a poster that
 * only queues calls; its owner runs them by pumping the queue itself. TMsgWindow copies its shared
 * state into each closure it posts. A closure that runs after the window is destroyed still finds
 * that state, sees Alive cleared and skips the call.
 */
#include "uMainThread.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<TMainThreadPoster*> GPoster{nullptr};
}

void SetMainThreadPoster(TMainThreadPoster* aPoster) {
    GPoster.store(aPoster);
}

bool PostToMainThread(std::function<void()> aCall) {
    TMainThreadPoster* poster = GPoster.load();
    if (!poster)
        return false;
    poster->PostToMain(std::move(aCall));
    return true;
}

void TMainQueue::PostToMain(std::function<void()> aCall) {
    TMessage msg;
    msg.Call = std::move(aCall);
    FQueue.Post(std::move(msg));
}

int TMainQueue::ProcessMessages() {
    int count = 0;
    TMessage msg;
    // Each Peek takes one message, so the loop ends only when the queue is empty.
    while (FQueue.Peek(msg)) {
        if (msg.Call)
            msg.Call();
        ++count;
    }
    return count;
}

bool TMainQueue::ProcessUntil(const std::function<bool()>& aDone, int aTimeoutMs) {
    // The deadline is fixed before the first round. With aTimeoutMs 0, one round still runs and
    // aDone is asked once.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    for (;;) {
        ProcessMessages();
        if (aDone())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The window's liveness is read and cleared in the main thread only (delivery and destruction
// both run there); posting threads only copy the shared state.
struct TMsgWindow::TState {
    TWndProc WndProc;
    std::atomic<bool> Alive{true};
};

TMsgWindow::TMsgWindow(TWndProc aWndProc) : FState(std::make_shared<TState>()) {
    FState->WndProc = std::move(aWndProc);
}

TMsgWindow::~TMsgWindow() {
    FState->Alive = false;
}

bool TMsgWindow::PostMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam) {
    // The closure holds its own reference to the state, so Alive can still be read after the
    // window and its FState are gone.
    std::shared_ptr<TState> state = FState;
    return PostToMainThread([state, aMsg, aWParam, aLParam] {
        if (!state->Alive)
            return;
        TMessage msg;
        msg.Msg = aMsg;
        msg.WParam = aWParam;
        msg.LParam = aLParam;
        state->WndProc(msg);
    });
}

bool TMsgWindow::PostCall(std::function<void()> aCall) {
    std::shared_ptr<TState> state = FState;
    return PostToMainThread([state, call = std::move(aCall)] {
        if (state->Alive)
            call();
    });
}
