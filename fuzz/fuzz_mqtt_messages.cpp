// Any message, topic up to the first line break and payload after it, through the MQTT bridge
// and its JSON reader. Every command a set produces must pass the command parser.
#include "core/mqtt/json.h"
#include "core/mqtt/mqtt_bridge.h"
#include "core/x10/command_parser.h"
#include "platform/fake/fake_mqtt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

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
        bridge.setRfConfigTopics({"homeassistant/binary_sensor/domira_domira_s3f/config",
                                  "homeassistant/device_automation/domira_domira_se2_arm/config"});
        bridge.start();
        client.connect();
        fromSet = topic != "domira/command";
        client.inject(topic, payload);
        // The same payload on each module's set topic.
        for (const char* set : {"domira/x10/A/1/set", "domira/x10/A/2/set", "domira/x10/A/3/set",
                                "domira/x10/A/4/set", "domira/x10/B/1/set", "domira/x10/C/1/set"})
            client.inject(set, payload);
    }
    return 0;
}
