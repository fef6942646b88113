/*
 * Runs a real mosquitto broker on a loopback port and a subscriber client for the MQTT tests, with
 * small helpers that read row numbers out of the received payloads. TMosquittoBroker writes its
 * config and database folder in the constructor. Start spawns the process and polls the port until
 * it accepts connections; Stop ends the process. TMqttCollector connects in its constructor and
 * hands all network work to the library's own thread. Its callbacks append messages or set the
 * subscribed flag under FLock and notify FChanged, and WaitSubscribed and WaitFor block on that
 * condition until their predicate holds or the timeout passes.
 */
#include "MqttTestKit.h"

#include "SimProcess.h"

#include <mosquitto.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

std::string MosquittoPath() {
    // The directories are tried in this order and the first executable found wins.
    for (const char* dir : {"/usr/sbin/", "/usr/local/sbin/", "/usr/bin/", "/usr/local/bin/"}) {
        const std::string path = std::string(dir) + "mosquitto";
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back; the
// result is 0 when bind or getsockname fails.
int FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

namespace {

// A successful connect means something is listening on aPort, which is how Start tells that the
// broker is ready.
bool Accepts(int aPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(aPort));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TMosquittoBroker::TMosquittoBroker(std::string aFolder, int aPort)
    : FFolder(std::move(aFolder)), FPort(aPort) {
    // FFolder is joined to file names without a separator, so it must end in one.
    fs::create_directories(FFolder + "db");
    std::ofstream conf(FFolder + "mosquitto.conf");
    // Started as root, mosquitto would become the user "mosquitto", who may not write the database.
    const passwd* me = ::getpwuid(::getuid());
    // The stream is flushed and closed when conf leaves scope at the end of the constructor,
    // before Start can hand the file to mosquitto.
    conf << "listener " << FPort << " 127.0.0.1\n"
         << "user " << (me != nullptr ? me->pw_name : "root") << "\n"
         << "allow_anonymous true\n"
         << "persistence true\n"
         << "persistence_location " << FFolder << "db/\n";
}

TMosquittoBroker::~TMosquittoBroker() {
    Stop();
}

bool TMosquittoBroker::Start() {
    // Calling Start on a running broker does not spawn a second process.
    if (FPid > 0)
        return true;
    FPid = SpawnProcess({MosquittoPath(), "-c", FFolder + "mosquitto.conf"}, -1, true);
    if (FPid <= 0)
        return false;
    // Polls every 20 ms for up to 30 s; on timeout FPid stays set, so Stop and the destructor
    // still end the process.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Accepts(FPort)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void TMosquittoBroker::Stop() {
    StopProcess(FPid);
    // With FPid reset, a later Start spawns a new process instead of returning early.
    FPid = -1;
}

TMqttCollector::TMqttCollector(int aPort, const std::string& aClientId, const std::string& aFilter)
    : FFilter(aFilter) {
    mosquitto_lib_init();
    // Clean session off keeps the subscription and queued QoS 1 messages in the broker under
    // aClientId across disconnects; this is passed as the userdata that each static callback casts
    // back.
    FMosq = mosquitto_new(aClientId.c_str(), false, this);
    mosquitto_connect_callback_set(FMosq, &TMqttCollector::OnConnect);
    mosquitto_subscribe_callback_set(FMosq, &TMqttCollector::OnSubscribe);
    mosquitto_message_callback_set(FMosq, &TMqttCollector::OnMessage);
    // A fixed 1 s delay without exponential backoff, so the collector reconnects about a second
    // after a restarted broker comes back.
    mosquitto_reconnect_delay_set(FMosq, 1, 1, false);
    mosquitto_connect(FMosq, "127.0.0.1", aPort, 30);
    mosquitto_loop_start(FMosq);
}

TMqttCollector::~TMqttCollector() {
    mosquitto_disconnect(FMosq);
    mosquitto_loop_stop(FMosq, false); // ends after the disconnection; a cancelled thread could hold a lock
    mosquitto_destroy(FMosq);
}

void TMqttCollector::OnConnect(mosquitto* aMosq, void* aSelf, int aRc) {
    // Subscribing from the connect callback renews the subscription on every reconnect, not only
    // the first one.
    if (aRc == 0)
        mosquitto_subscribe(aMosq, nullptr, static_cast<TMqttCollector*>(aSelf)->FFilter.c_str(), 1);
}

void TMqttCollector::OnSubscribe(mosquitto*, void* aSelf, int, int, const int*) {
    auto* self = static_cast<TMqttCollector*>(aSelf);
    std::lock_guard lock(self->FLock);
    self->FSubscribed = true;
    self->FChanged.notify_all();
}

void TMqttCollector::OnMessage(mosquitto*, void* aSelf, const mosquitto_message* aMsg) {
    auto* self = static_cast<TMqttCollector*>(aSelf);
    std::lock_guard lock(self->FLock);
    // The payload is copied with its explicit length because it need not be NUL-terminated, and
    // the library's message is not kept after the callback.
    self->FMessages.push_back(TMqttMessage{
        aMsg->topic,
        std::string(static_cast<const char*>(aMsg->payload), static_cast<size_t>(aMsg->payloadlen)),
        aMsg->retain});
    self->FChanged.notify_all();
}

bool TMqttCollector::WaitSubscribed(int aMs) {
    std::unique_lock lock(FLock);
    // The predicate makes this return at once if the acknowledgement has already arrived and
    // protects against spurious wakeups; false after aMs.
    return FChanged.wait_for(lock, std::chrono::milliseconds(aMs), [this] { return FSubscribed; });
}

std::vector<TMqttMessage> TMqttCollector::Messages() const {
    std::lock_guard lock(FLock);
    // A copy taken under the lock lets callers inspect messages while the network thread keeps
    // appending.
    return FMessages;
}

std::vector<int> TMqttCollector::Rows(const std::string& aTopic) const {
    return RowsOf(Messages(), aTopic);
}

// Payloads with no row number contribute -1.
std::vector<int> RowsOf(const std::vector<TMqttMessage>& aMessages, const std::string& aTopic) {
    std::vector<int> rows;
    for (const TMqttMessage& m : aMessages)
        if (m.Topic == aTopic)
            rows.push_back(RowOfPayload(m.Payload));
    return rows;
}

bool TMqttCollector::WaitFor(const std::function<bool(const std::vector<TMqttMessage>&)>& aDone,
                             int aMs) const {
    std::unique_lock lock(FLock);
    // aDone is re-evaluated under the lock after each notification from OnSubscribe or OnMessage.
    return FChanged.wait_for(lock, std::chrono::milliseconds(aMs), [&] { return aDone(FMessages); });
}

bool WaitUntil(const std::function<bool()>& aDone, int aMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
    // aDone is checked before the deadline, so a condition already true succeeds even with aMs 0.
    for (; !aDone(); std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        if (std::chrono::steady_clock::now() > until)
            return false;
    return true;
}

int RowOfPayload(const std::string& aPayload) {
    // Takes the first "row": followed by digits; {"row":2,...} gives 2, while a negative or
    // missing row gives -1.
    static const std::regex row("\"row\":([0-9]+)");
    std::smatch m;
    return std::regex_search(aPayload, m, row) ? std::stoi(m[1].str()) : -1;
}

bool AllRows(const std::vector<int>& aRows, int aCount) {
    // Repeats collapse in the set and rows outside 0 ... aCount - 1 are ignored; aCount 0 or less
    // gives true.
    const std::set<int> seen(aRows.begin(), aRows.end());
    for (int r = 0; r < aCount; ++r)
        if (seen.count(r) == 0)
            return false;
    return true;
}
