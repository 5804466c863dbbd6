#include "core/web/web_settings.h"

#include "core/x10/text_case.h"
#include "platform/profile_file.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace domira::web {

namespace {

bool IsIpLiteral(const std::string& host, bool v6) {
    unsigned char buffer[16];
    return inet_pton(v6 ? AF_INET6 : AF_INET, host.c_str(), buffer) == 1;
}

} // namespace

std::optional<ListenAddress> ParseListen(const std::string& text) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 >= text.size() || text.size() - colon > 6)
        return std::nullopt;
    std::string digits = text.substr(colon + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    int number = std::stoi(digits);
    if (number < 1 || number > 65535)
        return std::nullopt;
    std::string address = text.substr(0, colon);
    bool v6 = address.size() > 2 && address.front() == '[' && address.back() == ']';
    if (v6)
        address = address.substr(1, address.size() - 2);
    if (address == "localhost")
        address = "127.0.0.1";
    if (!IsIpLiteral(address, v6))
        return std::nullopt;
    return ListenAddress{address, number};
}

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

HostCheck::HostCheck(std::string listenHost, std::vector<std::string> names)
    : listenHost_(std::move(listenHost)),
      anyAddress_(listenHost_ == "0.0.0.0" || listenHost_ == "::") {
    names.push_back("localhost");
    for (std::string& name : names)
        if (!name.empty())
            names_.push_back(Lower(name));
}

bool HostCheck::allows(const std::string& header) const {
    std::string host = Lower(header);
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        host = host.substr(1, close - 1);
    } else if (host.find(':') == host.rfind(':') && host.find(':') != std::string::npos) {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty())
        return false;
    bool v6 = host.find(':') != std::string::npos;
    if (IsIpLiteral(host, v6)) {
        if (anyAddress_)
            return true;
        unsigned char a[16], b[16];
        bool listenV6 = listenHost_.find(':') != std::string::npos;
        return v6 == listenV6 && inet_pton(v6 ? AF_INET6 : AF_INET, host.c_str(), a) == 1 &&
               inet_pton(v6 ? AF_INET6 : AF_INET, listenHost_.c_str(), b) == 1 &&
               std::equal(a, a + (v6 ? 16 : 4), b);
    }
    return std::find(names_.begin(), names_.end(), host) != names_.end();
}

bool WebSettings::loopback() const {
    return host == "::1" || host.rfind("127.", 0) == 0;
}

WebSettingsRead ReadWebSettings(const ProfileFile& file) {
    WebSettingsRead read;
    WebSettings& s = read.settings;
    auto value = [&](const char* key) { return file.read("Web", key); };
    if (auto v = value("Listen"); v && !v->empty()) {
        s.listen = *v;
        if (std::optional<ListenAddress> at = ParseListen(*v)) {
            s.host = at->host;
            s.port = at->port;
        } else {
            read.problems.push_back("[Web] Listen=" + *v +
                                    " is not an address and port such as 127.0.0.1:8080; the "
                                    "web page stays off");
        }
    }
    if (auto v = value("PasswordFile"))
        s.passwordFile = *v;
    if (auto v = value("TLS"); v && !v->empty()) {
        if (std::optional<bool> yes = ParseYesNo(*v))
            s.tls = *yes;
        else
            read.problems.push_back("[Web] TLS=" + *v + " is not valid; using False");
    }
    if (auto v = value("CertFile"))
        s.certFile = *v;
    if (auto v = value("KeyFile"))
        s.keyFile = *v;
    if (auto v = value("Hosts"))
        for (size_t at = 0, comma; at <= v->size(); at = comma + 1) {
            comma = v->find(',', at);
            if (comma == std::string::npos)
                comma = v->size();
            std::string name = v->substr(at, comma - at);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty())
                s.hosts.push_back(name);
        }
    if (s.enabled() && s.passwordFile.empty()) {
        read.problems.push_back("[Web] PasswordFile is not set; the web page stays off, as "
                                "nobody could log in");
        s.port = 0;
    }
    if (s.enabled() && s.tls && (s.certFile.empty() || s.keyFile.empty())) {
        read.problems.push_back("[Web] TLS=True needs CertFile and KeyFile; the web page stays "
                                "off");
        s.port = 0;
    }
    return read;
}

} // namespace domira::web
