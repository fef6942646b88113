/*
 * Runs the publisher's single thread, which repeatedly opens a libmosquitto connection and then,
 * while it lasts, moves rows from history files to the broker. Recording threads only update
 * TShared entries under FLock. On each network pass, Run's sync lambda copies those entries into
 * thread-local TSlot records and copies the acknowledged counts back. Its pump lambda then reads
 * rows from each slot's file and publishes them with QoS 1, recording their message ids in the
 * session. When a PUBACK arrives, OnPublish removes the row from the slot's in-flight set and
 * advances Acked. After any failure the thread waits with a doubling pause and starts a new
 * session.
 */
#include "uMqttPublisher.h"

#include "uAppUtils.h"
#include "uMqttPayload.h"
#include "uRecFile.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

const char* const cIdent = "TMqttPublisher";
constexpr int cLogStatus = 0x7101;
constexpr int cLogFile = 0x7102;

// Rows of one recorder published and not yet acknowledged; the next ones wait in the file.
constexpr size_t cWindow = 100;
// The wait for the broker's answer to a connection.
constexpr int cConnAckMs = 10000;
// Pauses between attempts to reach the broker: doubled after each failure up to the last.
constexpr int cRetryFirstMs = 500;
// The pause goes 500, 1000, 2000, 2000… milliseconds, and falls back to 500 after each successful
// connection.
constexpr int cRetryMaxMs = 2000;
// How long one pass of the connection waits for the network.
constexpr int cLoopMs = 50;

// Uses the steady clock, so the drain deadline and the CONNACK wait are unaffected by changes to
// the wall clock.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ensures mosquitto_lib_init runs once per process, however many publishers are built.
std::once_flag GLibInit;

// A recorder as the publisher's thread sees it.
struct TSlot {
    std::string Port, Device, FileName, DescTopic, RowTopic;
    // Compared with TShared::Recording on each sync; when they differ, the whole slot is replaced.
    uint64_t Recording = 0;
    int Recorded = 0;
    std::unique_ptr<TRecFile> File; // the recording's history file, read-only
    int Next = 0;                   // the next row to publish on this connection
    // Invariant: Acked <= Next. Acked equals the lowest row in InFlight, or Next when nothing is
    // in flight.
    int Acked = 0;                  // every row before this one is acknowledged
    std::set<int> InFlight;         // published on this connection, not yet acknowledged
    // Cleared at each new connection, so every connection resends the retained description before
    // any row.
    bool DescSent = false;
    // Limits a failing file open to one log line per recording, because replacing the slot resets
    // this flag.
    bool ErrorLogged = false;
};

// Links a message id to its slot. Recording lets a late PUBACK for a replaced recording be
// ignored.
struct TInFlight {
    std::string Key;
    uint64_t Recording;
    int Row;
};

} // namespace

// One connection: the client object and what is in flight on it. A connection that is lost takes
// its client with it (and the messages libmosquitto still holds): the slots say where to go on.
struct TMqttPublisher::TSession {
    mosquitto* Mosq = nullptr;
    bool ConnAckSeen = false;
    // Holds -1 until OnConnect stores the broker's CONNACK code.
    int ConnAckRc = -1;
    bool Connected = false;
    // Points to Run's local map. Callbacks run inside mosquitto_loop on the same thread, so no
    // lock is needed.
    std::map<std::string, TSlot>* Slots = nullptr;
    std::map<int, TInFlight> Mids;

    // Destroying the client drops any messages it still queues; the slots' Acked values say where
    // the next session resumes.
    ~TSession() {
        if (Mosq != nullptr)
            mosquitto_destroy(Mosq);
    }

    static void OnConnect(mosquitto*, void* aSelf, int aRc) {
        auto* s = static_cast<TSession*>(aSelf);
        s->ConnAckSeen = true;
        s->ConnAckRc = aRc;
        s->Connected = aRc == 0;
    }
    static void OnDisconnect(mosquitto*, void* aSelf, int) {
        static_cast<TSession*>(aSelf)->Connected = false;
    }
    // Called for each completed QoS 1 publish, that is, when its PUBACK is received.
    static void OnPublish(mosquitto*, void* aSelf, int aMid) {
        auto* s = static_cast<TSession*>(aSelf);
        const auto it = s->Mids.find(aMid);
        // Descriptions are published without recording their id, so they are absent from Mids.
        if (it == s->Mids.end())
            return; // a description
        const TInFlight done = it->second;
        s->Mids.erase(it);
        const auto slot = s->Slots->find(done.Key);
        if (slot == s->Slots->end() || slot->second.Recording != done.Recording)
            return; // a row of a recording that has been replaced
        TSlot& sl = slot->second;
        sl.InFlight.erase(done.Row);
        // With {5,6,7} in flight and Next 8: an ack of 6 leaves Acked at 5, a later ack of 5 moves
        // it to 7, and an ack of 7 then empties the set and moves it to 8.
        sl.Acked = sl.InFlight.empty() ? sl.Next : *sl.InFlight.begin();
    }
};

TMqttPublisher::TMqttPublisher(TMqttSettings aSettings, std::function<void(const std::string&)> aOnStatus)
    : FSettings(std::move(aSettings)), FClientId(FSettings.ClientIdOrDefault()),
      FOnStatus(std::move(aOnStatus)) {
    std::call_once(GLibInit, [] { mosquitto_lib_init(); });
}

// Stops without a drain period.
TMqttPublisher::~TMqttPublisher() {
    Stop(0);
}

// Clears FStopping so that a publisher that was stopped can be started again.
void TMqttPublisher::Start() {
    if (FThread.joinable())
        return;
    {
        std::lock_guard lock(FLock);
        FStopping = false;
    }
    FThread = std::thread([this] { Run(); });
}

// A negative aDrainMs counts as 0. The notify cuts short a retry pause, so the join does not wait
// out that pause.
void TMqttPublisher::Stop(int aDrainMs) {
    if (!FThread.joinable())
        return;
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FDrainUntilMs = NowMs() + std::max(0, aDrainMs);
    }
    FWake.notify_all();
    FThread.join();
}

// "COM1" and "T1" give "COM1\nT1".
std::string TMqttPublisher::Key(const std::string& aPort, const std::string& aDevice) {
    return aPort + '\n' + aDevice;
}

// Each call gets a new Recording number, which makes the next sync replace the slot and publish
// from row 0 of this file.
void TMqttPublisher::RecordingStarted(const std::string& aPort, const std::string& aDevice,
                                      const std::string& aFileName) {
    std::lock_guard lock(FLock);
    TShared& sh = FShared[Key(aPort, aDevice)];
    sh.Port = aPort;
    sh.Device = aDevice;
    sh.FileName = aFileName;
    sh.Recording = ++FRecordings;
    sh.Recorded = 0;
    sh.Acked = 0;
}

void TMqttPublisher::RowRecorded(const std::string& aPort, const std::string& aDevice, int aRow) {
    std::lock_guard lock(FLock);
    const auto it = FShared.find(Key(aPort, aDevice));
    // std::max keeps Recorded from shrinking when a report repeats or arrives out of order.
    // Reports for a pair that was never started are ignored.
    if (it != FShared.end())
        it->second.Recorded = std::max(it->second.Recorded, aRow + 1);
}

bool TMqttPublisher::Connected() const {
    std::lock_guard lock(FLock);
    return FConnected;
}

int TMqttPublisher::AckedRows(const std::string& aPort, const std::string& aDevice) const {
    std::lock_guard lock(FLock);
    const auto it = FShared.find(Key(aPort, aDevice));
    return it != FShared.end() ? it->second.Acked : 0;
}

int TMqttPublisher::Connections() const {
    std::lock_guard lock(FLock);
    return FConnections;
}

void TMqttPublisher::Status(const std::string& aText, bool aError) {
    LogEvent(cLogStatus, cIdent, aError ? lkWarn : lkInfo, aText);
    if (FOnStatus)
        FOnStatus(aText);
}

void TMqttPublisher::Run() {
    std::map<std::string, TSlot> slots;
    std::string lastFailure;
    int retryMs = cRetryFirstMs;

    // The recording side's news into the slots, and the acknowledged counts back (FLock held).
    auto sync = [&] {
        for (auto& [key, sh] : FShared) {
            TSlot& sl = slots[key];
            // For a new recording, the slot is reset, which closes the old file and sets Next to
            // 0.
            if (sl.Recording != sh.Recording) {
                sl = TSlot{};
                sl.Port = sh.Port;
                sl.Device = sh.Device;
                sl.FileName = sh.FileName;
                sl.Recording = sh.Recording;
                const std::string topic = MqttDeviceTopic(FSettings.Prefix, sh.Port, sh.Device);
                sl.DescTopic = MqttDescriptionTopic(topic);
                sl.RowTopic = MqttRowTopic(topic);
            }
            sl.Recorded = sh.Recorded;
            sh.Acked = sl.Acked;
        }
    };

    // Publishes what slot aKey may publish now on aSession.
    auto pump = [&](TSession& aSession, const std::string& aKey, TSlot& sl) {
        // The file is opened lazily, once at least one row has been recorded.
        if (sl.Recorded == 0)
            return;
        if (!sl.File) {
            try {
                auto file = std::make_unique<TRecFile>(sl.FileName, omRead);
                file->LoadFileInfo(false);
                if (file->ChanCount() == 0)
                    throw ERecFileError("no channels in " + sl.FileName);
                sl.File = std::move(file);
            } catch (const std::exception& e) {
                if (!sl.ErrorLogged)
                    LogEvent(cLogFile, cIdent, lkError,
                             std::string("Cannot read the recording: ") + e.what());
                sl.ErrorLogged = true;
                // Because File stays empty, the open is retried on the next pass, while
                // ErrorLogged keeps the log to one line.
                return; // tried again on the next pass
            }
        }
        if (!sl.DescSent) {
            const std::string payload = MqttDescriptionPayload(*sl.File, sl.Port, sl.Device);
            // The description is retained and published with QoS 1. If the publish fails, DescSent
            // stays false, so the rows also wait.
            if (mosquitto_publish(aSession.Mosq, nullptr, sl.DescTopic.c_str(),
                                  static_cast<int>(payload.size()), payload.data(), 1,
                                  true) != MOSQ_ERR_SUCCESS)
                return;
            sl.DescSent = true;
        }
        const int chans = sl.File->ChanCount();
        std::vector<uint16_t> codes(static_cast<size_t>(chans));
        // Each row holds two bytes per channel; 8 channels give 16 bytes at RowOffset(8, Next).
        const int64_t rowBytes = 2 * int64_t(chans);
        // No more than cWindow rows are unacknowledged at once. Once PUBACKs lower the in-flight
        // count, a later pass continues.
        while (sl.Next < sl.Recorded && sl.InFlight.size() < cWindow) {
            int64_t got = 0;
            try {
                got = sl.File->ReadX(codes.data(), rowBytes, RowOffset(chans, sl.Next));
            } catch (const std::exception& e) {
                LogEvent(cLogFile, cIdent, lkError, e.what());
            }
            // got also stays 0 after an exception, so a read error stops the pump here as well.
            if (got != rowBytes) {
                // The file was emptied by a new recording that has not been announced yet.
                return;
            }
            const std::string payload =
                MqttRowPayload(*sl.File, sl.Port, sl.Device, sl.Next, codes.data(), chans);
            int mid = 0;
            if (mosquitto_publish(aSession.Mosq, &mid, sl.RowTopic.c_str(), static_cast<int>(payload.size()),
                                  payload.data(), 1, false) != MOSQ_ERR_SUCCESS)
                return; // the connection is going: the loop will see it
            // The id is stored after the publish returns. A PUBACK is only processed inside a
            // later mosquitto_loop on this thread, so the entry is always there in time.
            aSession.Mids[mid] = TInFlight{aKey, sl.Recording, sl.Next};
            sl.InFlight.insert(sl.Next);
            ++sl.Next;
        }
    };

    for (;;) {
        {
            std::lock_guard lock(FLock);
            if (FStopping)
                break;
        }
        // Each attempt builds a fresh session, which is destroyed at the end of the iteration
        // together with its client.
        TSession session;
        session.Slots = &slots;
        bool up = false;
        std::string failure;
        // Creates the client with a clean session and passes the session as the userdata the
        // callbacks receive.
        session.Mosq = mosquitto_new(FClientId.c_str(), true, &session);
        if (session.Mosq == nullptr) {
            failure = std::string("MQTT: cannot create a client: ") + std::strerror(errno);
        } else {
            mosquitto_int_option(session.Mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
            mosquitto_connect_callback_set(session.Mosq, &TSession::OnConnect);
            mosquitto_disconnect_callback_set(session.Mosq, &TSession::OnDisconnect);
            mosquitto_publish_callback_set(session.Mosq, &TSession::OnPublish);
            int rc = MOSQ_ERR_SUCCESS;
            if (!FSettings.User.empty())
                rc = mosquitto_username_pw_set(session.Mosq, FSettings.User.c_str(),
                                               FSettings.Password.empty() ? nullptr
                                                                          : FSettings.Password.c_str());
            if (rc == MOSQ_ERR_SUCCESS && !FSettings.CaFile.empty())
                rc = mosquitto_tls_set(session.Mosq, FSettings.CaFile.c_str(), nullptr, nullptr, nullptr,
                                       nullptr);
            // Without waiting for the TCP connection (a host that drops the packets would hold the
            // thread for minutes): the loop below waits for it, and for the broker's answer.
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_connect_async(session.Mosq, FSettings.Host.c_str(), FSettings.Port,
                                             FSettings.KeepAlive);
            const int64_t until = NowMs() + cConnAckMs;
            // errno is captured straight after each call, because the later calls may change it.
            int err = errno;
            bool stopping = false;
            // Waits until CONNACK arrives, a call fails, cConnAckMs passes, or Stop is requested.
            while (rc == MOSQ_ERR_SUCCESS && !session.ConnAckSeen && NowMs() < until && !stopping) {
                rc = mosquitto_loop(session.Mosq, cLoopMs, 1);
                err = errno;
                std::lock_guard lock(FLock);
                stopping = FStopping;
            }
            // A stop requested while no connection is up ends the thread at once; unacknowledged
            // rows remain only in the files.
            if (stopping && !session.Connected)
                break;
            // The message distinguishes a network or client error, a refusal with the broker's
            // CONNACK code, and no answer before the deadline.
            if (rc != MOSQ_ERR_SUCCESS)
                failure = "MQTT: cannot reach " + FSettings.Address() + ": " +
                          (rc == MOSQ_ERR_ERRNO ? std::strerror(err) : mosquitto_strerror(rc));
            else if (session.ConnAckSeen && session.ConnAckRc != 0)
                failure = "MQTT: " + FSettings.Address() +
                          " refused the connection: " + mosquitto_connack_string(session.ConnAckRc);
            else if (!session.ConnAckSeen)
                failure = "MQTT: " + FSettings.Address() + " did not answer";
            // up is true only after a CONNACK with code 0.
            up = session.Connected;
        }

        if (up) {
            lastFailure.clear();
            retryMs = cRetryFirstMs;
            {
                std::lock_guard lock(FLock);
                FConnected = true;
                ++FConnections;
            }
            Status("MQTT: connected to " + FSettings.Address(), false);
            // Whatever was in flight on an earlier connection is published again.
            for (auto& [key, sl] : slots) {
                // Each slot is rewound to its first unacknowledged row, so rows that were in
                // flight on the lost connection are sent again.
                sl.Next = sl.Acked;
                sl.InFlight.clear();
                sl.DescSent = false;
            }
            bool stopped = false;
            for (;;) {
                // Processes network traffic and the callbacks, so PUBACKs are applied to the slots
                // before the sync below.
                const int rc = mosquitto_loop(session.Mosq, cLoopMs, 1);
                if (rc != MOSQ_ERR_SUCCESS || !session.Connected)
                    break;
                bool drained = false;
                {
                    std::lock_guard lock(FLock);
                    sync();
                    if (FStopping) {
                        // Draining ends when the deadline passes or every slot has Acked >=
                        // Recorded. For example, Stop(3000) waits up to 3 s for the last PUBACKs.
                        drained = NowMs() >= FDrainUntilMs ||
                                  std::all_of(slots.begin(), slots.end(), [](const auto& s) {
                                      return s.second.Acked >= s.second.Recorded;
                                  });
                    }
                }
                if (drained) {
                    stopped = true;
                    break;
                }
                for (auto& [key, sl] : slots)
                    pump(session, key, sl);
            }
            {
                std::lock_guard lock(FLock);
                FConnected = false;
                // A final sync publishes the acknowledgements received up to the loss, so
                // AckedRows reflects them.
                sync();
            }
            if (stopped) {
                // Only a drained stop sends a DISCONNECT; a lost connection simply discards its
                // session.
                mosquitto_disconnect(session.Mosq);
                break;
            }
            Status("MQTT: lost the connection to " + FSettings.Address(), true);
        } else if (!failure.empty() && failure != lastFailure) {
            Status(failure, true);
            lastFailure = failure;
        }

        std::unique_lock lock(FLock);
        // Returns true when FStopping is set, including when Stop wakes the wait early.
        if (FWake.wait_for(lock, std::chrono::milliseconds(retryMs), [this] { return FStopping; }))
            break;
        // The doubling also applies after a lost connection, starting from the 500 ms that the
        // connection reset.
        retryMs = std::min(retryMs * 2, cRetryMaxMs);
    }
}

TMqttObserverScope::TMqttObserverScope(const TMqttSettings& aSettings,
                                       std::function<void(const std::string&)> aOnStatus, int aDrainMs)
    : FPublisher(aSettings, std::move(aOnStatus)), FDrainMs(aDrainMs) {
    // The publisher is started before it is installed. The destructor removes it before stopping,
    // so no rows are reported to a publisher that is draining or ended.
    FPublisher.Start();
    SetRowObserver(&FPublisher);
}

TMqttObserverScope::~TMqttObserverScope() {
    SetRowObserver(nullptr);
    FPublisher.Stop(FDrainMs);
}

// Returns null when the settings are not enabled; otherwise the scope has no status callback and a
// drain time of 3000 ms.
std::unique_ptr<TMqttObserverScope> TMqttObserverScope::FromSettings(const TIniFile& aIni) {
    const TMqttSettings settings = ReadMqttSettings(aIni);
    if (!settings.Enabled())
        return nullptr;
    LogEvent(cLogStatus, cIdent, lkInfo, "MQTT: publishing recorded rows to " + settings.Address());
    return std::make_unique<TMqttObserverScope>(settings);
}
