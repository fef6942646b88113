// The recorded rows as something outside the station sees them: a recording that starts and each
// row once it is in the history file. The MQTT publisher is such an observer; the station and
// kro-cli install it when a broker is set.
#pragma once

#include <atomic>
#include <string>

class TRowObserver {
public:
    virtual ~TRowObserver() = default;
    // A recorder starts a new recording into aFileName, emptied: its rows count from 0 again.
    // Main thread.
    virtual void RecordingStarted(const std::string& aPort, const std::string& aDevice,
                                  const std::string& aFileName) = 0;
    // Row aRow of the recorder's current recording has been written into its file. Linker thread:
    // it must return at once, whatever the observer does with the row.
    virtual void RowRecorded(const std::string& aPort, const std::string& aDevice, int aRow) = 0;
};

namespace RowObserverDetail {
inline std::atomic<TRowObserver*> Current{nullptr};
}

// Not owned. The observer is installed before the ports open and removed after they have closed.
inline void SetRowObserver(TRowObserver* aObserver) {
    RowObserverDetail::Current.store(aObserver, std::memory_order_release);
}
inline TRowObserver* RowObserver() {
    return RowObserverDetail::Current.load(std::memory_order_acquire);
}
