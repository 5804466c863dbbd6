#pragma once

#include "platform/mqtt_client.h"

#include <string>
#include <vector>

namespace domira {
class ProfileFile;
}

namespace domira::mqtt {

// The [MQTT] section of the settings file. Domira only reads it; the save keeps it as it stands.
struct MqttSettings {
    std::string host; // empty: the bridge is off
    int port = 1883;
    std::string user;
    std::string passwordFile;
    bool tls = false;
    std::string caFile;
    std::string baseTopic = "domira";
    std::string discoveryPrefix = "homeassistant";
    std::string clientId = "domira";

    bool enabled() const { return !host.empty(); }
};

struct MqttSettingsRead {
    MqttSettings settings;
    std::vector<std::string> problems; // one log line each; the default took the value's place
};

MqttSettingsRead ReadMqttSettings(const ProfileFile& file);

// The client's options for these settings, with "offline" on the status topic as the will.
MqttClientOptions ClientOptions(const MqttSettings& settings);

} // namespace domira::mqtt
