#pragma once

#include <optional>
#include <string>
#include <vector>

namespace domira {
class ProfileFile;
}

namespace domira::web {

// The [Web] section of the settings file. Domira only reads it; the save keeps it as it stands.
struct WebSettings {
    std::string listen; // as written; empty: the page is off
    std::string host;   // the address part: an IPv4 literal or an IPv6 one without brackets
    int port = 0;
    std::string passwordFile;
    bool tls = false;
    std::string certFile;
    std::string keyFile;
    std::vector<std::string> hosts; // [Web] Hosts=: more names the page answers to

    bool enabled() const { return port != 0; }
    // 127.0.0.0/8 and ::1: nobody else can listen in.
    bool loopback() const;
};

struct WebSettingsRead {
    WebSettings settings;
    std::vector<std::string> problems; // one log line each
};

WebSettingsRead ReadWebSettings(const ProfileFile& file);

struct ListenAddress {
    std::string host; // as WebSettings::host
    int port = 0;
};

// The names a request's Host header may carry: the listen address (any address when it listens
// on all of them), localhost, the machine's own name and the names the user allowed. A name is
// what a page elsewhere can point at this server; an address literal it cannot choose.
class HostCheck {
public:
    HostCheck(std::string listenHost, std::vector<std::string> names);
    // header: "name", "name:port", "[v6]:port"; case and a final dot do not matter.
    bool allows(const std::string& header) const;

private:
    std::string listenHost_;
    bool anyAddress_;
    std::vector<std::string> names_;
};

// "127.0.0.1:8080", "0.0.0.0:8080", "[::1]:8080": the address and port, or nothing.
std::optional<ListenAddress> ParseListen(const std::string& text);

} // namespace domira::web
