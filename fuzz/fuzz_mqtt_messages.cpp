// Any message, topic up to the first line break and payload after it, through the MQTT bridge
// and its JSON reader. Every command a set produces must pass the command parser.
#include "core/mqtt/json.h"
#include "core/mqtt/mqtt_bridge.h"
#include "core/mqtt/rf_hub.h"
#include "core/x10/command_parser.h"
#include "platform/fake/fake_mqtt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace domira;
using namespace domira::mqtt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\n');
    std::string topic = input.substr(0, split);
    std::string payload = split == std::string::npos ? "" : input.substr(split + 1);

    if (!ParseJson(JsonQuote(payload)).value)
        __builtin_trap();
    JsonResult json = ParseJson(payload);
    if (json.value && json.value->string()) {
        JsonResult again = ParseJson(JsonQuote(*json.value->string()));
        if (!again.value || *again.value->string() != *json.value->string())
            __builtin_trap();
    }

    for (DimScheme scheme : {DimScheme::Steps22, DimScheme::Levels16}) {
        fake::FakeMqttClient client;
        MqttSettings settings;
        settings.host = "127.0.0.1";
        bool fromSet = false;
        MqttBridge bridge(
            client, settings,
            [&](const std::string& command) {
                if (!fromSet)
                    return false;
                std::string line = "~" + command;
                std::replace(line.begin(), line.end(), ',', '~');
                if (!ParseX10Command(line, scheme == DimScheme::Levels16 ? CommandSet::Cp290
                                                                         : CommandSet::Cm11a))
                    __builtin_trap();
                return false;
            },
            [](const std::string&) {});
        bridge.setInterface("CM11A", scheme);
        bridge.setModules({{{'A', 1}, "Lamp", ModuleType::Lamp, ModuleState::On, 60},
                           {{'A', 2}, "Off lamp", ModuleType::Lamp, ModuleState::Off, 0},
                           {{'A', 3}, "Lamp", ModuleType::Lamp, ModuleState::Unknown, 0},
                           {{'A', 4}, "Lamp", ModuleType::Lamp, ModuleState::On, -1},
                           {{'B', 1}, "Fan", ModuleType::Appliance, ModuleState::Off, 0},
                           {{'C', 1}, "Remote", ModuleType::Remote, ModuleState::Unknown, 0}});
        // Published by an earlier run: withdrawn when nothing wants them, whatever arrives.
        bridge.setRecord({"homeassistant/binary_sensor/domira_domira_s3f/config",
                          "homeassistant/device_automation/domira_domira_se9_arm/config",
                          "domira/x10/D/4/state", "domira/rf/S77/state"});
        RfHub rf(bridge);
        const std::vector<RfDeviceDefinition> devices = {
            {0x3F, RfDeviceKind::Door, "Back door"},
            {0x44, RfDeviceKind::Door, "S44"},
            {0x1A, RfDeviceKind::Motion, "Hall \"motion\"", 90},
            {0xE2, RfDeviceKind::SecurityRemote, "Key fob"},
            {0xE3, RfDeviceKind::SecurityRemote, "Car fob"}};
        rf.setDevices(devices);
        bridge.onAnnounced = [&] {
            std::vector<RfDeviceState> states(devices.size());
            for (size_t i = 0; i < devices.size(); ++i)
                states[i].device = devices[i];
            rf.announce(states);
        };
        bridge.start();
        client.connect();
        fromSet = topic != "domira/command";
        client.inject(topic, payload);
        // The same payload on each module's set topic.
        for (const char* set : {"domira/x10/A/1/set", "domira/x10/A/2/set", "domira/x10/A/3/set",
                                "domira/x10/A/4/set", "domira/x10/B/1/set", "domira/x10/C/1/set"})
            client.inject(set, payload);
        // Every config announced, the security devices' too, is a JSON object a hub can read,
        // and never one of what the bridge was told is wanted is withdrawn.
        for (const fake::FakeMqttClient::Message& m : client.published()) {
            if (!m.topic.ends_with("/config") || m.payload.empty())
                continue;
            JsonResult config = ParseJson(m.payload);
            if (!config.value || !config.value->object())
                __builtin_trap();
        }
        if (client.last("homeassistant/device_automation/domira_domira_se3_arm/config")
                ->payload.empty())
            __builtin_trap();
    }
    return 0;
}
