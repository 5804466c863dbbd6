#pragma once

#include "core/modules/rf_devices.h"
#include "core/mqtt/mqtt_bridge.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace domira::mqtt {

// The security devices on the hub, beside the bridge's modules and on the same device and
// availability: a motion sensor and a door sensor as binary sensors (with one more for the
// battery), a security remote's buttons as device triggers. Topics under the base topic:
// rf/S3F/state (ON, OFF), rf/S3F/battery (ON when low), rf/SE2/event (the button's word).
class RfHub {
public:
    explicit RfHub(MqttBridge& bridge) : bridge_(bridge) {}

    // The devices of [Modules]: the bridge counts their configs among its own, so that those of
    // a device since gone (or announced under an earlier client id) are withdrawn as a module's
    // are; while connected, what is new or changed is announced.
    void setDevices(const std::vector<RfDeviceDefinition>& devices);
    void announce(const std::vector<RfDeviceState>& devices);
    void changed(const RfDeviceState& device);
    void event(const RfDeviceState& device, const std::string& event);

private:
    void announceConfigs(const RfDeviceDefinition& device);

    MqttBridge& bridge_;
    std::vector<RfDeviceDefinition> devices_;
    // What the broker holds of each device since the connection began.
    struct Said {
        std::string state;
        std::string battery;
    };
    std::map<std::string, Said> said_;
};

// ON or OFF for a state, nothing for a state the hub does not know ("unknown", a remote's).
std::optional<std::string> RfStatePayload(const RfDeviceState& device);

} // namespace domira::mqtt
