#include "core/mqtt/discovery.h"

#include "core/modules/rf_devices.h"
#include "core/mqtt/json.h"
#include "core/mqtt/payloads.h"
#include "core/x10/rf_frames.h"

#include <cctype>

namespace domira::mqtt {

namespace {

struct Trigger {
    const char* key;
    X10Function function;
    const char* subtype;
};

// What a remote sends for its own unit; the house-wide functions go to the house's topic.
constexpr Trigger RemoteTriggers[] = {
    {"on", X10Function::On, "turn_on"},
    {"off", X10Function::Off, "turn_off"},
    {"dim", X10Function::Dim, "dim"},
    {"bright", X10Function::Bright, "bright"},
};

// Two ClientIds give two ids, or two Domiras would take each other's entities for their own:
// what a hub's object id allows stands as it is, every other byte (the "_" too) as _ and two hex
// digits.
std::string Id(const DiscoveryContext& context) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string id = "domira_";
    for (char c : context.clientId) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-') {
            id += c;
        } else {
            id += '_';
            id += Hex[byte >> 4];
            id += Hex[byte & 15];
        }
    }
    return id;
}

std::string ConfigTopic(const DiscoveryContext& context, const char* component,
                        const std::string& objectId) {
    return context.prefix + "/" + component + "/" + objectId + "/config";
}

std::string TriggerId(const std::string& objectId, const Trigger& trigger) {
    return objectId + "_" + trigger.key;
}

std::string Member(const char* key, const std::string& value) {
    return JsonQuote(key) + ":" + JsonQuote(value);
}

std::string BridgeDevice(const DiscoveryContext& context) {
    return "{\"identifiers\":[" + JsonQuote(Id(context)) + "]," + Member("name", "Domira") + "," +
           Member("manufacturer", "Domira") + "," + Member("model", context.interfaceModel) + "}";
}

// Available only while both Domira and its interface are: a state shown while the interface
// answers nothing would be stale.
std::string Availability(const Topics& topics) {
    return "\"availability\":[{" + Member("topic", topics.status()) + "},{" +
           Member("topic", topics.interface()) + "}]," + Member("availability_mode", "all") + "," +
           Member("payload_available", "online") + "," + Member("payload_not_available", "offline");
}

std::string Common(const DiscoveryContext& context, const Topics& topics,
                   const ModuleView& module) {
    std::string id = ObjectId(context, module.address);
    std::string name = module.name.empty() ? module.address.text() : module.name;
    return Member("unique_id", id) + "," + Member("name", name) + "," +
           Member("command_topic", topics.set(module.address)) + "," +
           Member("state_topic", topics.state(module.address)) + "," + Availability(topics) +
           ",\"device\":" + BridgeDevice(context);
}

// A security remote's buttons, each a trigger; its event topic carries the same word.
constexpr const char* RemoteButtons[] = {"arm",   "armhome",  "disarm",
                                         "panic", "lightson", "lightsoff"};

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// domira_<client id>_s3f
std::string RfObjectId(const DiscoveryContext& context, const RfDeviceDefinition& device) {
    return Id(context) + "_" + Lower(rf::SecurityAddress(device.id));
}

std::string BinarySensor(const DiscoveryContext& context, const Topics& topics,
                         const std::string& objectId, const std::string& name,
                         const std::string& stateTopic, const char* deviceClass, bool diagnostic) {
    return "{" + Member("unique_id", objectId) + "," + Member("name", name) + "," +
           Member("state_topic", stateTopic) + "," + Member("device_class", deviceClass) + "," +
           Member("payload_on", "ON") + "," + Member("payload_off", "OFF") + "," +
           (diagnostic ? Member("entity_category", "diagnostic") + "," : std::string()) +
           Availability(topics) + ",\"device\":" + BridgeDevice(context) + "}";
}

// Whether what follows the client id in an object id is one of a module's: an address as the
// object ids write it ("c3"), and for a trigger its key ("c3_on").
bool IsModuleObject(const std::string& address, const std::string& key) {
    std::string upper = address;
    if (!upper.empty())
        upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    if (!ParseX10Address(upper))
        return false;
    if (key.empty())
        return true;
    for (const Trigger& trigger : RemoteTriggers)
        if (key == trigger.key)
            return true;
    return false;
}

// The same for a security device: its address as the object ids write it ("s3f"), then nothing,
// its battery or a remote's button.
bool IsRfDeviceObject(const std::string& address, const std::string& key) {
    std::optional<uint8_t> id = rf::ParseSecurityAddress(address);
    if (!id || Lower(rf::SecurityAddress(*id)) != address)
        return false;
    if (key.empty() || key == "battery")
        return true;
    for (const char* button : RemoteButtons)
        if (key == button)
            return true;
    return false;
}

// "A/1" of "A/1/state" as "A1"; "" when the rest is not a house and a unit.
std::string AddressOfTopic(const std::string& rest, const std::string& tail) {
    std::string middle = rest.substr(0, rest.size() - tail.size());
    size_t slash = middle.find('/');
    if (slash != 1)
        return "";
    return middle.substr(0, 1) + middle.substr(2);
}

} // namespace

std::string ObjectId(const DiscoveryContext& context, X10Address address) {
    return Id(context) + "_" +
           static_cast<char>(std::tolower(static_cast<unsigned char>(address.house))) +
           std::to_string(address.unit);
}

std::vector<DiscoveryConfig> DiscoveryConfigs(const DiscoveryContext& context, const Topics& topics,
                                              const ModuleView& module) {
    std::string id = ObjectId(context, module.address);
    // X10 lamps neither flash nor fade on request: HA must not offer either.
    const std::string light = ",\"schema\":\"json\",\"flash\":false,\"transition\":false,";
    switch (KindOf(module.type).hub) {
    case HubShape::DimmingLight:
        return {
            {ConfigTopic(context, "light", id), "{" + Common(context, topics, module) + light +
                                                    "\"brightness\":true,\"brightness_scale\":100,"
                                                    "\"supported_color_modes\":[\"brightness\"]}"}};
    case HubShape::SwitchLight:
        return {{ConfigTopic(context, "light", id), "{" + Common(context, topics, module) + light +
                                                        "\"supported_color_modes\":[\"onoff\"]}"}};
    case HubShape::Switch:
        return {{ConfigTopic(context, "switch", id), "{" + Common(context, topics, module) + "," +
                                                         Member("payload_on", "ON") + "," +
                                                         Member("payload_off", "OFF") + "}"}};
    case HubShape::Triggers: {
        std::string name = module.name.empty() ? module.address.text() : module.name;
        std::string device = "{\"identifiers\":[" + JsonQuote(id) + "]," + Member("name", name) +
                             "," + Member("manufacturer", "Domira") + "," +
                             Member("model", "X10 remote") + "," +
                             Member("via_device", Id(context)) + "}";
        std::vector<DiscoveryConfig> configs;
        for (const Trigger& trigger : RemoteTriggers)
            configs.push_back({ConfigTopic(context, "device_automation", TriggerId(id, trigger)),
                               "{" + Member("automation_type", "trigger") + "," +
                                   Member("topic", topics.event(module.address)) + "," +
                                   Member("type", "button_short_press") + "," +
                                   Member("subtype", trigger.subtype) + "," +
                                   Member("payload", EventPayload(trigger.function)) +
                                   ",\"device\":" + device + "}"});
        return configs;
    }
    case HubShape::BinarySensor: {
        std::string name = module.name.empty() ? module.address.text() : module.name;
        return {{ConfigTopic(context, "binary_sensor", id),
                 "{" + Member("unique_id", id) + "," + Member("name", name) + "," +
                     Member("state_topic", topics.state(module.address)) + "," +
                     Member("device_class", std::string(TypeWord(module.type))) + "," +
                     Member("payload_on", "ON") + "," + Member("payload_off", "OFF") + "," +
                     Availability(topics) + ",\"device\":" + BridgeDevice(context) + "}"}};
    }
    case HubShape::Nothing:
        break;
    }
    return {};
}

std::vector<std::string> ConfigTopics(const DiscoveryContext& context, const ModuleView& module) {
    std::string id = ObjectId(context, module.address);
    switch (KindOf(module.type).hub) {
    case HubShape::DimmingLight:
    case HubShape::SwitchLight:
        return {ConfigTopic(context, "light", id)};
    case HubShape::Switch:
        return {ConfigTopic(context, "switch", id)};
    case HubShape::BinarySensor:
        return {ConfigTopic(context, "binary_sensor", id)};
    case HubShape::Triggers: {
        std::vector<std::string> topics;
        for (const Trigger& trigger : RemoteTriggers)
            topics.push_back(ConfigTopic(context, "device_automation", TriggerId(id, trigger)));
        return topics;
    }
    case HubShape::Nothing:
        break;
    }
    return {};
}

bool IsOwnConfigTopic(const DiscoveryContext& context, const std::string& topic) {
    std::string head = context.prefix + "/";
    std::string tail = "/config";
    if (topic.size() <= head.size() + tail.size() || topic.compare(0, head.size(), head) ||
        topic.compare(topic.size() - tail.size(), tail.size(), tail))
        return false;
    std::string middle = topic.substr(head.size(), topic.size() - head.size() - tail.size());
    size_t slash = middle.find('/');
    if (slash == std::string::npos || middle.find('/', slash + 1) != std::string::npos)
        return false;
    std::string own = Id(context) + "_";
    if (middle.compare(slash + 1, own.size(), own) != 0)
        return false;
    // What follows the client id must be an address, and for a trigger or a battery its key.
    std::string rest = middle.substr(slash + 1 + own.size());
    size_t underscore = rest.find('_');
    std::string address = rest.substr(0, underscore);
    std::string key = underscore == std::string::npos ? "" : rest.substr(underscore + 1);
    return IsModuleObject(address, key) || IsRfDeviceObject(address, key);
}

bool IsEarlierClientConfig(const Topics& topics, const std::string& payload) {
    if (payload.size() > MaxPayloadLength)
        return false;
    JsonResult json = ParseJson(payload);
    const JsonValue::Object* config = json.value ? json.value->object() : nullptr;
    if (!config)
        return false;
    auto text = [](const JsonValue::Object& object, const char* key) -> std::string {
        auto it = object.find(key);
        const std::string* value = it == object.end() ? nullptr : it->second.string();
        return value ? *value : std::string();
    };
    const std::string modules = topics.base() + "/x10/";
    auto ownModuleTopic = [&](const std::string& topic, const std::string& tail) {
        return topic.starts_with(modules) && topic.ends_with(tail) &&
               ParseX10Address(AddressOfTopic(topic.substr(modules.size()), tail));
    };
    // A security device's: rf/S3F/state, rf/S3F/battery, rf/SE2/event.
    const std::string devices = topics.base() + "/rf/";
    auto ownDeviceTopic = [&](const std::string& topic, const std::string& tail) {
        if (!topic.starts_with(devices) || !topic.ends_with(tail) ||
            topic.size() != devices.size() + 3 + tail.size())
            return false;
        std::string address = topic.substr(devices.size(), 3);
        std::optional<uint8_t> id = rf::ParseSecurityAddress(address);
        return id && rf::SecurityAddress(*id) == address;
    };
    if (!text(*config, "unique_id").starts_with("domira_") &&
        text(*config, "automation_type") != "trigger")
        return false;
    // A trigger has no availability; its device hangs off a Domira bridge (a remote module's) or
    // is one (a security remote's).
    if (text(*config, "automation_type") == "trigger") {
        auto device = config->find("device");
        const JsonValue::Object* d = device == config->end() ? nullptr : device->second.object();
        if (!d)
            return false;
        auto ids = d->find("identifiers");
        const JsonValue::Array* list = ids == d->end() ? nullptr : ids->second.array();
        const std::string* first = list && !list->empty() ? list->front().string() : nullptr;
        std::string topic = text(*config, "topic");
        return (text(*d, "via_device").starts_with("domira_") && ownModuleTopic(topic, "/event")) ||
               (first && first->starts_with("domira_") && ownDeviceTopic(topic, "/event"));
    }
    std::string state = text(*config, "state_topic");
    if (!ownModuleTopic(state, "/state") && !ownDeviceTopic(state, "/state") &&
        !ownDeviceTopic(state, "/battery"))
        return false;
    if (text(*config, "availability_topic") == topics.status())
        return true;
    auto availability = config->find("availability");
    const JsonValue::Array* list =
        availability == config->end() ? nullptr : availability->second.array();
    if (!list)
        return false;
    for (const JsonValue& entry : *list)
        if (const JsonValue::Object* o = entry.object(); o && text(*o, "topic") == topics.status())
            return true;
    return false;
}

std::vector<DiscoveryConfig> RfDiscoveryConfigs(const DiscoveryContext& context,
                                                const Topics& topics, const RfDeviceDefinition& d) {
    std::string address = rf::SecurityAddress(d.id);
    std::string id = RfObjectId(context, d);
    std::vector<DiscoveryConfig> configs;
    if (d.kind == RfDeviceKind::SecurityRemote) {
        // A hub keys triggers by device, type and subtype: each remote is a device of its own,
        // or a second one's buttons would clash with the first's.
        std::string device = "{\"identifiers\":[" + JsonQuote(id) + "]," + Member("name", d.name) +
                             "," + Member("manufacturer", "Domira") + "," +
                             Member("model", "X10 security remote") + "," +
                             Member("via_device", Id(context)) + "}";
        for (const char* button : RemoteButtons)
            configs.push_back({ConfigTopic(context, "device_automation", id + "_" + button),
                               "{" + Member("automation_type", "trigger") + "," +
                                   Member("topic", topics.rf(address, "event")) + "," +
                                   Member("type", "button_short_press") + "," +
                                   Member("subtype", button) + "," + Member("payload", button) +
                                   ",\"device\":" + device + "}"});
        return configs;
    }
    configs.push_back({ConfigTopic(context, "binary_sensor", id),
                       BinarySensor(context, topics, id, d.name, topics.rf(address, "state"),
                                    d.kind == RfDeviceKind::Motion ? "motion" : "door", false)});
    configs.push_back({ConfigTopic(context, "binary_sensor", id + "_battery"),
                       BinarySensor(context, topics, id + "_battery", d.name + " battery",
                                    topics.rf(address, "battery"), "battery", true)});
    return configs;
}

std::vector<std::string> RfConfigTopics(const DiscoveryContext& context,
                                        const RfDeviceDefinition& d) {
    std::string id = RfObjectId(context, d);
    if (d.kind != RfDeviceKind::SecurityRemote)
        return {ConfigTopic(context, "binary_sensor", id),
                ConfigTopic(context, "binary_sensor", id + "_battery")};
    std::vector<std::string> topics;
    for (const char* button : RemoteButtons)
        topics.push_back(ConfigTopic(context, "device_automation", id + "_" + button));
    return topics;
}

std::vector<std::string> ConfigFilters(const DiscoveryContext& context) {
    return {context.prefix + "/light/+/config", context.prefix + "/switch/+/config",
            context.prefix + "/binary_sensor/+/config",
            context.prefix + "/device_automation/+/config"};
}

} // namespace domira::mqtt
