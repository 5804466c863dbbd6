#include "core/mqtt/mqtt_settings.h"

#include "core/mqtt/topics.h"
#include "core/x10/text_case.h"
#include "platform/profile_file.h"

#include <algorithm>
#include <cctype>

namespace domira::mqtt {

namespace {

// A topic prefix: no wildcards, no empty levels, no leading or trailing "/".
bool IsTopicPrefix(const std::string& text) {
    return !text.empty() && text.find_first_of("+#") == std::string::npos && text.front() != '/' &&
           text.back() != '/' && text.find("//") == std::string::npos;
}

} // namespace

MqttSettingsRead ReadMqttSettings(const ProfileFile& file) {
    MqttSettingsRead read;
    MqttSettings& s = read.settings;
    auto value = [&](const char* key) { return file.read("MQTT", key); };
    auto problem = [&](const char* key, const std::string& text, const std::string& used) {
        read.problems.push_back(std::string("[MQTT] ") + key + "=" + text +
                                " is not valid; using " + used);
    };

    if (auto v = value("Host"))
        s.host = *v;
    if (auto v = value("Port"); v && !v->empty()) {
        bool digits = v->size() <= 5 && std::all_of(v->begin(), v->end(), [](unsigned char c) {
                          return std::isdigit(c);
                      });
        int port = digits ? std::stoi(*v) : 0;
        if (port >= 1 && port <= 65535)
            s.port = port;
        else
            problem("Port", *v, std::to_string(s.port));
    }
    if (auto v = value("User"))
        s.user = *v;
    if (auto v = value("PasswordFile"))
        s.passwordFile = *v;
    if (auto v = value("TLS"); v && !v->empty()) {
        if (std::optional<bool> yes = ParseYesNo(*v))
            s.tls = *yes;
        else
            problem("TLS", *v, "False");
    }
    if (auto v = value("CAFile"))
        s.caFile = *v;
    for (auto [key, field] :
         {std::pair{"BaseTopic", &s.baseTopic}, std::pair{"DiscoveryPrefix", &s.discoveryPrefix}}) {
        auto v = value(key);
        if (!v || v->empty())
            continue;
        if (IsTopicPrefix(*v))
            *field = *v;
        else
            problem(key, *v, *field);
    }
    if (auto v = value("ClientId"); v && !v->empty())
        s.clientId = *v;
    return read;
}

MqttClientOptions ClientOptions(const MqttSettings& settings) {
    MqttClientOptions options;
    options.host = settings.host;
    options.port = settings.port;
    options.user = settings.user;
    options.passwordFile = settings.passwordFile;
    options.tls = settings.tls;
    options.caFile = settings.caFile;
    options.clientId = settings.clientId;
    options.will = MqttWill{Topics(settings.baseTopic).status(), "offline", true};
    return options;
}

} // namespace domira::mqtt
