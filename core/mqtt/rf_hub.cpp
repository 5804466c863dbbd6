#include "core/mqtt/rf_hub.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace domira::mqtt {

std::optional<std::string> RfStatePayload(const RfDeviceState& d) {
    if (d.state == "on" || d.state == "open")
        return std::string("ON");
    if (d.state == "off" || d.state == "closed")
        return std::string("OFF");
    return std::nullopt;
}

void RfHub::setDevices(const std::vector<RfDeviceDefinition>& devices) {
    std::set<std::string> topics;
    for (const RfDeviceDefinition& d : devices)
        for (std::string& topic : RfConfigTopics(bridge_.discovery(), d))
            topics.insert(std::move(topic));
    std::vector<RfDeviceDefinition> before = std::exchange(devices_, devices);
    bridge_.setRfConfigTopics(std::move(topics));
    if (!bridge_.client().isConnected())
        return;
    for (const RfDeviceDefinition& d : devices_)
        if (std::find(before.begin(), before.end(), d) == before.end())
            announceConfigs(d);
}

void RfHub::announce(const std::vector<RfDeviceState>& devices) {
    if (!bridge_.client().isConnected())
        return;
    // A new connection may be to a broker that holds none of it.
    said_.clear();
    for (const RfDeviceState& d : devices) {
        announceConfigs(d.device);
        changed(d);
    }
}

void RfHub::announceConfigs(const RfDeviceDefinition& device) {
    for (const DiscoveryConfig& c :
         RfDiscoveryConfigs(bridge_.discovery(), bridge_.topics(), device))
        bridge_.client().publish(c.topic, c.payload, true);
}

void RfHub::changed(const RfDeviceState& d) {
    if (d.device.kind == RfDeviceKind::SecurityRemote || !bridge_.client().isConnected())
        return;
    std::string address = d.address();
    // Retained, so told again only when it changes, not with every message the sensor sends.
    Said& said = said_[address];
    if (auto payload = RfStatePayload(d); payload && said.state != *payload) {
        said.state = *payload;
        bridge_.client().publish(bridge_.topics().rf(address, "state"), *payload, true);
    }
    std::string battery = d.lowBattery ? "ON" : "OFF";
    if (d.lastHeard && said.battery != battery) {
        said.battery = battery;
        bridge_.client().publish(bridge_.topics().rf(address, "battery"), battery, true);
    }
}

void RfHub::event(const RfDeviceState& d, const std::string& event) {
    if (bridge_.client().isConnected())
        bridge_.client().publish(bridge_.topics().rf(d.address(), "event"), event, false);
}

} // namespace domira::mqtt
