// The broker that recorded rows are published to: the "MQTT" section of the settings file, or the
// address mqtt://HOST[:PORT]/PREFIX that kro-cli record takes.
#pragma once

#include <string>

class TIniFile;

constexpr int cMqttDefaultPort = 1883;
inline constexpr const char* cMqttSection = "MQTT";

struct TMqttSettings {
    std::string Host;            // empty: no broker, nothing is published
    int Port = cMqttDefaultPort; // 1 ... 65535
    std::string Prefix = "kro";  // first topic levels; may be empty or hold several levels
    std::string ClientId;        // empty: ClientIdOrDefault
    std::string User;            // empty: no user name and password are sent
    std::string Password;
    std::string CaFile; // set: the connection uses TLS, with the broker's certificate checked
    int KeepAlive = 30; // seconds

    bool Enabled() const { return !Host.empty(); }
    // ClientId, or "kro-<host name>-<process id>" when none is set.
    std::string ClientIdOrDefault() const;
    // "HOST:PORT/PREFIX" for messages.
    std::string Address() const;
};

// Keys Host, Port, Prefix, ClientId, User, Password, CaFile of the "MQTT" section; a missing key
// keeps the default, a port outside 1 ... 65535 gives 1883.
TMqttSettings ReadMqttSettings(const TIniFile& aIni);

// Host, port and prefix from mqtt://HOST[:PORT]/PREFIX into aSettings (an IPv6 address stands in
// brackets; no path gives the prefix ""; a path of several levels is kept as it stands, without
// its trailing "/"). Raises std::invalid_argument with the reason for anything else.
void ParseMqttUrl(const std::string& aUrl, TMqttSettings& aSettings);
