// A local mosquitto broker and a subscriber for the MQTT tests: the broker keeps its sessions over
// a restart (persistence on), the subscriber has a persistent session (clean session off, QoS 1),
// so what "no row lost" means can be checked across a broker that goes away.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

// The mosquitto executable, or "" when it is not installed (the tests then skip).
std::string MosquittoPath();
// A free TCP port on the loopback address.
int FreeTcpPort();

class TMosquittoBroker {
public:
    // A broker on 127.0.0.1:aPort keeping its database in aFolder (with its trailing separator).
    TMosquittoBroker(std::string aFolder, int aPort);
    ~TMosquittoBroker();
    TMosquittoBroker(const TMosquittoBroker&) = delete;
    TMosquittoBroker& operator=(const TMosquittoBroker&) = delete;

    // Starts it and waits until it accepts connections; false when it did not come up.
    bool Start();
    // SIGTERM (the broker saves its sessions), then waits for it.
    void Stop();
    int Port() const { return FPort; }

private:
    std::string FFolder;
    int FPort;
    pid_t FPid = -1;
};

struct TMqttMessage {
    std::string Topic;
    std::string Payload;
    bool Retained;
};

// A subscriber of aFilter with a persistent session named aClientId, on its own network thread
// (it reconnects by itself after the broker comes back).
class TMqttCollector {
public:
    TMqttCollector(int aPort, const std::string& aClientId, const std::string& aFilter);
    ~TMqttCollector();
    TMqttCollector(const TMqttCollector&) = delete;
    TMqttCollector& operator=(const TMqttCollector&) = delete;

    // Waits until the subscription is acknowledged (the session exists in the broker).
    bool WaitSubscribed(int aMs = 30000);
    std::vector<TMqttMessage> Messages() const;
    // The row numbers of the messages on aTopic, in order of arrival.
    std::vector<int> Rows(const std::string& aTopic) const;
    // Waits until aDone holds for the messages so far (aDone runs under the collector's lock: it
    // must not call the collector).
    bool WaitFor(const std::function<bool(const std::vector<TMqttMessage>&)>& aDone, int aMs = 60000) const;

private:
    static void OnConnect(mosquitto*, void* aSelf, int aRc);
    static void OnSubscribe(mosquitto*, void* aSelf, int, int, const int*);
    static void OnMessage(mosquitto*, void* aSelf, const struct mosquitto_message* aMsg);

    mosquitto* FMosq = nullptr;
    std::string FFilter;
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<TMqttMessage> FMessages;
    bool FSubscribed = false;
};

// Polls aDone until it holds (true) or aMs have passed (false).
bool WaitUntil(const std::function<bool()>& aDone, int aMs = 60000);
// The row numbers of the messages on aTopic, in order of arrival.
std::vector<int> RowsOf(const std::vector<TMqttMessage>& aMessages, const std::string& aTopic);
// The row number of a row payload, -1 for anything else.
int RowOfPayload(const std::string& aPayload);
// Every row 0 ... aCount - 1 is among aRows (repeats allowed).
bool AllRows(const std::vector<int>& aRows, int aCount);
