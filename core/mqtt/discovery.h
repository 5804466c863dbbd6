#pragma once

#include "core/mqtt/module_view.h"
#include "core/mqtt/topics.h"

#include <string>
#include <vector>

namespace domira {
struct RfDeviceDefinition;
}

namespace domira::mqtt {

struct DiscoveryContext {
    std::string prefix = "homeassistant";
    std::string clientId = "domira";
    std::string interfaceModel; // "CM11A", "CP10A", "CP290"
};

// One retained discovery message.
struct DiscoveryConfig {
    std::string topic;
    std::string payload;
};

// The object id of a module: domira_<client id>_a1, the client id's letters, digits and "-" as
// they are and every other byte as "_" and two hex digits, so that no two client ids meet.
std::string ObjectId(const DiscoveryContext& context, X10Address address);

// The configs a module announces: a light as a light with brightness (JSON schema, scale 100),
// an appliance as a switch, a remote as device triggers for each function it sends, in a device
// of its own so that its triggers are told apart. An unconfigured module announces nothing.
std::vector<DiscoveryConfig> DiscoveryConfigs(const DiscoveryContext& context, const Topics& topics,
                                              const ModuleView& module);

// The topics of those configs, in the same order, without building their payloads.
std::vector<std::string> ConfigTopics(const DiscoveryContext& context, const ModuleView& module);

// The configs of a security device, on the bridge's device and availability: a motion or door
// sensor as a binary sensor and one more for its battery (domira_<client id>_s3f and
// ..._s3f_battery), a security remote as a device trigger for each button (..._se2_arm).
std::vector<DiscoveryConfig> RfDiscoveryConfigs(const DiscoveryContext& context,
                                                const Topics& topics,
                                                const RfDeviceDefinition& device);

// The topics of those configs, in the same order, without building their payloads.
std::vector<std::string> RfConfigTopics(const DiscoveryContext& context,
                                        const RfDeviceDefinition& device);

// Whether topic is a config of this bridge (its prefix and client id), a module's or a security
// device's; such a config that no configured module or device announces belongs to one since
// removed.
bool IsOwnConfigTopic(const DiscoveryContext& context, const std::string& topic);

// Whether a config under another client id is one that Domira announced for the same base
// topic: its state (or a trigger's event) topic and its availability are this bridge's topics.
bool IsEarlierClientConfig(const Topics& topics, const std::string& payload);

// Filters under which own configs can lie, to learn what the broker still retains.
std::vector<std::string> ConfigFilters(const DiscoveryContext& context);

} // namespace domira::mqtt
