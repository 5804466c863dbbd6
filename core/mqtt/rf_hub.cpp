#include "core/mqtt/rf_hub.h"

#include "core/mqtt/json.h"

#include <cctype>

namespace domira::mqtt {

namespace {

constexpr const char* RemoteButtons[] = {"arm",   "armhome",  "disarm",
                                         "panic", "lightson", "lightsoff"};

std::string Member(const char* key, const std::string& value) {
    return JsonQuote(key) + ":" + JsonQuote(value);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string BinarySensor(const DiscoveryContext& context, const Topics& topics,
                         const std::string& objectId, const std::string& name,
                         const std::string& stateTopic, const char* deviceClass, bool diagnostic) {
    return "{" + Member("unique_id", objectId) + "," + Member("name", name) + "," +
           Member("state_topic", stateTopic) + "," + Member("device_class", deviceClass) + "," +
           Member("payload_on", "ON") + "," + Member("payload_off", "OFF") + "," +
           (diagnostic ? Member("entity_category", "diagnostic") + "," : std::string()) +
           AvailabilityMembers(topics) + ",\"device\":" + BridgeDeviceJson(context) + "}";
}

} // namespace

std::string RfTopic(const Topics& topics, const std::string& address, const char* leaf) {
    return topics.base() + "/rf/" + address + "/" + leaf;
}

std::vector<DiscoveryConfig> RfDiscoveryConfigs(const DiscoveryContext& context,
                                                const Topics& topics, const RfDeviceDefinition& d) {
    std::string address = rf::SecurityAddress(d.id);
    std::string id = BridgeObjectId(context) + "_" + Lower(address);
    auto config = [&](const char* component, const std::string& objectId) {
        return context.prefix + "/" + component + "/" + objectId + "/config";
    };
    std::vector<DiscoveryConfig> configs;
    if (d.kind == RfDeviceKind::SecurityRemote) {
        for (const char* button : RemoteButtons)
            configs.push_back({config("device_automation", id + "_" + button),
                               "{" + Member("automation_type", "trigger") + "," +
                                   Member("topic", RfTopic(topics, address, "event")) + "," +
                                   Member("type", "button_short_press") + "," +
                                   Member("subtype", button) + "," + Member("payload", button) +
                                   ",\"device\":" + BridgeDeviceJson(context) + "}"});
        return configs;
    }
    configs.push_back({config("binary_sensor", id),
                       BinarySensor(context, topics, id, d.name, RfTopic(topics, address, "state"),
                                    d.kind == RfDeviceKind::Motion ? "motion" : "door", false)});
    configs.push_back({config("binary_sensor", id + "_battery"),
                       BinarySensor(context, topics, id + "_battery", d.name + " battery",
                                    RfTopic(topics, address, "battery"), "battery", true)});
    return configs;
}

std::optional<std::string> RfStatePayload(const RfDeviceState& d) {
    if (d.state == "on" || d.state == "open")
        return std::string("ON");
    if (d.state == "off" || d.state == "closed")
        return std::string("OFF");
    return std::nullopt;
}

void RfHub::announce(const std::vector<RfDeviceState>& devices) {
    if (!bridge_.client().isConnected())
        return;
    for (const RfDeviceState& d : devices) {
        for (const DiscoveryConfig& c :
             RfDiscoveryConfigs(bridge_.discovery(), bridge_.topics(), d.device))
            bridge_.client().publish(c.topic, c.payload, true);
        changed(d);
    }
}

void RfHub::changed(const RfDeviceState& d) {
    if (d.device.kind == RfDeviceKind::SecurityRemote || !bridge_.client().isConnected())
        return;
    std::string address = d.address();
    if (auto payload = RfStatePayload(d))
        bridge_.client().publish(RfTopic(bridge_.topics(), address, "state"), *payload, true);
    if (d.lastHeard)
        bridge_.client().publish(RfTopic(bridge_.topics(), address, "battery"),
                                 d.lowBattery ? "ON" : "OFF", true);
}

void RfHub::event(const RfDeviceState& d, const std::string& event) {
    if (bridge_.client().isConnected())
        bridge_.client().publish(RfTopic(bridge_.topics(), d.address(), "event"), event, false);
}

} // namespace domira::mqtt
