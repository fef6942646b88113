// TMqttPublisher: publishes every recorded row of the station's recorders to an MQTT broker, at
// least once, in order per recorder, without ever holding up a recording.
//
// The recording threads only tell it which row of which recording is now in the file
// (TRowObserver); that is a counter under a short lock, never a wait on the network. One thread of
// the publisher owns the broker connection (libmosquitto, driven by mosquitto_loop on that
// thread, so its callbacks run there too) and reads the rows from the recorders' history files,
// opened for reading only: the history file is the queue. Nothing is held in memory beyond the
// rows in flight, so a broker that is away for hours costs nothing but a longer catch-up.
//
// Per recorder it keeps the first row not yet acknowledged by the broker (PUBACK of QoS 1). A
// connection starts from there: the retained description first, then every row from that one on,
// in order, then each new row as it is recorded. A row whose PUBACK was lost with the connection is
// published again, so a subscriber may see a row twice but never misses one (the row number tells
// repeats apart). A new recording of a recorder (activation) starts again at row 0 of its new file.
//
// Threads: RecordingStarted and RowRecorded from any thread; Start, Stop and the destructor from
// one thread (the one that owns the object); the figures from any thread.
#pragma once

#include "uMqttSettings.h"
#include "uRowObserver.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TMqttPublisher : public TRowObserver {
public:
    // aOnStatus (optional) receives a line for each connection, refusal and loss, on the
    // publisher's thread; the lines also go to the log.
    explicit TMqttPublisher(TMqttSettings aSettings, std::function<void(const std::string&)> aOnStatus = {});
    ~TMqttPublisher() override;
    TMqttPublisher(const TMqttPublisher&) = delete;
    TMqttPublisher& operator=(const TMqttPublisher&) = delete;

    void Start();
    // Ends the thread. While connected it first goes on for at most aDrainMs until every recorded
    // row is acknowledged; without a connection it ends at once (the rows stay in the files).
    void Stop(int aDrainMs = 0);

    void RecordingStarted(const std::string& aPort, const std::string& aDevice,
                          const std::string& aFileName) override;
    void RowRecorded(const std::string& aPort, const std::string& aDevice, int aRow) override;

    // Figures: the broker connection is up; the rows of a recorder's current recording that the
    // broker has acknowledged (all rows before the first one not yet acknowledged); the number of
    // connections made.
    bool Connected() const;
    int AckedRows(const std::string& aPort, const std::string& aDevice) const;
    int Connections() const;

    const TMqttSettings& Settings() const { return FSettings; }

private:
    struct TSession;
    // What the recording side tells, under FLock.
    struct TShared {
        std::string Port, Device, FileName;
        uint64_t Recording = 0; // changes with each RecordingStarted
        int Recorded = 0;       // rows 0 ... Recorded - 1 are in the file
        int Acked = 0;          // a copy of the publisher's figure
    };

    void Run();
    void Status(const std::string& aText, bool aError);
    static std::string Key(const std::string& aPort, const std::string& aDevice);

    const TMqttSettings FSettings;
    const std::string FClientId;
    std::function<void(const std::string&)> FOnStatus;

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::map<std::string, TShared> FShared;
    uint64_t FRecordings = 0;
    bool FStopping = false;
    int64_t FDrainUntilMs = 0; // steady-clock milliseconds
    bool FConnected = false;
    int FConnections = 0;

    std::thread FThread;
};

// A publisher installed as the row observer for the life of the object: started with it; removed
// and stopped (with aDrainMs for the last rows) when it goes. Made before the ports open, let go
// after they have closed.
class TMqttObserverScope {
public:
    explicit TMqttObserverScope(const TMqttSettings& aSettings,
                                std::function<void(const std::string&)> aOnStatus = {}, int aDrainMs = 3000);
    ~TMqttObserverScope();
    TMqttObserverScope(const TMqttObserverScope&) = delete;
    TMqttObserverScope& operator=(const TMqttObserverScope&) = delete;

    TMqttPublisher& Publisher() { return FPublisher; }

    // The station's: from the "MQTT" section of aIni, or nullptr when it names no host.
    static std::unique_ptr<TMqttObserverScope> FromSettings(const TIniFile& aIni);

private:
    TMqttPublisher FPublisher;
    int FDrainMs;
};
