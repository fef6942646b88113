#include "uMqttSettings.h"

#include "uIniFile.h"

#include <unistd.h>

#include <charconv>
#include <stdexcept>

std::string TMqttSettings::ClientIdOrDefault() const {
    if (!ClientId.empty())
        return ClientId;
    // The zeroed buffer and size minus one keep the name terminated even if gethostname truncates
    // it. On failure or an empty name, "host" is used instead, e.g. host "lab", pid 4711 gives
    // "kro-lab-4711".
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        host[0] = '\0';
    // Two stations, or a station and kro-cli, on one machine each need an id of their own: a
    // broker drops the older of two connections with the same id.
    return std::string("kro-") + (host[0] ? host : "host") + "-" + std::to_string(::getpid());
}

std::string TMqttSettings::Address() const {
    // A colon in Host marks an IPv6 literal, which is bracketed so the port colon stays
    // unambiguous: "::1", 1883, "kro" gives "[::1]:1883/kro".
    const bool v6 = Host.find(':') != std::string::npos;
    return (v6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port) + "/" + Prefix;
}

TMqttSettings ReadMqttSettings(const TIniFile& aIni) {
    TMqttSettings s;
    s.Host = aIni.ReadString(cMqttSection, "Host", s.Host);
    s.Port = aIni.ReadInteger(cMqttSection, "Port", s.Port);
    if (s.Port < 1 || s.Port > 65535)
        s.Port = cMqttDefaultPort;
    s.Prefix = aIni.ReadString(cMqttSection, "Prefix", s.Prefix);
    // Trailing slashes are stripped, so "a/b//" is kept as "a/b".
    while (!s.Prefix.empty() && s.Prefix.back() == '/')
        s.Prefix.pop_back();
    s.ClientId = aIni.ReadString(cMqttSection, "ClientId", s.ClientId);
    s.User = aIni.ReadString(cMqttSection, "User", s.User);
    s.Password = aIni.ReadString(cMqttSection, "Password", s.Password);
    s.CaFile = aIni.ReadString(cMqttSection, "CaFile", s.CaFile);
    return s;
}

void ParseMqttUrl(const std::string& aUrl, TMqttSettings& aSettings) {
    const std::string scheme = "mqtt://";
    if (aUrl.compare(0, scheme.size(), scheme) != 0)
        throw std::invalid_argument("not an mqtt:// address: " + aUrl);
    const std::string rest = aUrl.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    std::string prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (prefix.find_first_of("+#") != std::string::npos)
        throw std::invalid_argument("the topic prefix holds a wildcard (+ or #): " + prefix);

    std::string host;
    std::string port;
    // A bracketed host, e.g. "[::1]:8883", gives host "::1" and port "8883".
    if (!hostPort.empty() && hostPort[0] == '[') {
        const size_t close = hostPort.find(']');
        if (close == std::string::npos)
            throw std::invalid_argument("unclosed [ in " + aUrl);
        host = hostPort.substr(1, close - 1);
        const std::string after = hostPort.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                throw std::invalid_argument("expected :PORT after ] in " + aUrl);
            port = after.substr(1);
            if (port.empty())
                throw std::invalid_argument("no port after : in " + aUrl);
        }
    } else {
        // The split is at the first colon, so an unbracketed "::1" leaves the host empty and is
        // rejected below.
        const size_t colon = hostPort.find(':');
        host = hostPort.substr(0, colon);
        if (colon != std::string::npos) {
            port = hostPort.substr(colon + 1);
            if (port.empty())
                throw std::invalid_argument("no port after : in " + aUrl);
        }
    }
    if (host.empty())
        throw std::invalid_argument("no host in " + aUrl);
    int portNo = cMqttDefaultPort;
    if (!port.empty()) {
        // The whole text must parse: "80x" fails the end check, and "99999" fails the range check.
        const auto res = std::from_chars(port.data(), port.data() + port.size(), portNo);
        if (res.ec != std::errc() || res.ptr != port.data() + port.size() || portNo < 1 || portNo > 65535)
            throw std::invalid_argument("not a port number (1 ... 65535): " + port);
    }
    // Assignment comes only after every check, so input that throws leaves aSettings unchanged.
    aSettings.Host = host;
    aSettings.Port = portNo;
    aSettings.Prefix = prefix;
}
