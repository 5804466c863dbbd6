// The bridge on the fake MQTT client: what it publishes, and what it makes of what arrives.
#include "core/mqtt/mqtt_bridge.h"
#include "core/mqtt/rf_hub.h"
#include "platform/fake/fake_mqtt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace domira::mqtt {
namespace {

using fake::FakeMqttClient;
using S = ModuleState;

const ModuleView Lamp{{'A', 1}, "Hall lamp", ModuleType::Lamp, S::On, 100};
const ModuleView Fan{{'A', 2}, "Fan", ModuleType::Appliance, S::Off, 0};
const ModuleView Door{{'C', 3}, "Door", ModuleType::Remote, S::Unknown, 0};
const ModuleView Stray{{'D', 4}, "", ModuleType::Unknown, S::On, 100};

class MqttBridgeTest : public ::testing::Test {
protected:
    MqttBridgeTest() {
        settings.host = "127.0.0.1";
        settings.clientId = "hall";
        bridge = std::make_unique<MqttBridge>(
            client, settings,
            [this](const std::string& command) {
                submitted.push_back(command);
                return refuseAll;
            },
            [this](const std::string& line) { log.push_back(line); });
        bridge->setInterface("CM11A", DimScheme::Steps22);
        bridge->setModules({Lamp, Fan, Door, Stray});
        bridge->start();
    }
    std::string payload(const std::string& topic) const {
        const FakeMqttClient::Message* m = client.last(topic);
        return m ? m->payload : "<none>";
    }
    bool retained(const std::string& topic) const {
        const FakeMqttClient::Message* m = client.last(topic);
        return m && m->retained;
    }

    MqttSettings settings;
    FakeMqttClient client;
    std::unique_ptr<MqttBridge> bridge;
    std::vector<std::string> submitted;
    std::vector<std::string> log;
    bool refuseAll = false;
};

TEST_F(MqttBridgeTest, StartsTheClientWithTheWillAndItsSubscriptions) {
    EXPECT_TRUE(client.started());
    EXPECT_EQ(client.options().will->topic, "domira/status");
    for (const char* filter : {"domira/x10/+/+/set", "domira/command", "homeassistant/status",
                               "homeassistant/light/+/config"})
        EXPECT_NE(std::find(client.subscriptions().begin(), client.subscriptions().end(), filter),
                  client.subscriptions().end())
            << filter;

    MqttSettings off;
    FakeMqttClient idle;
    MqttBridge none(
        idle, off, [](const std::string&) { return false; }, [](const std::string&) {});
    none.start();
    EXPECT_FALSE(idle.started());
}

TEST_F(MqttBridgeTest, OnConnectAnnouncesAvailabilityDiscoveryAndStates) {
    client.connect();
    EXPECT_EQ(payload("domira/status"), "online");
    EXPECT_TRUE(retained("domira/status"));
    EXPECT_TRUE(retained("homeassistant/light/domira_hall_a1/config"));
    EXPECT_TRUE(retained("homeassistant/switch/domira_hall_a2/config"));
    EXPECT_TRUE(retained("homeassistant/device_automation/domira_hall_c3_off/config"));
    EXPECT_EQ(payload("domira/x10/A/1/state"), R"({"state":"ON","brightness":100})");
    EXPECT_TRUE(retained("domira/x10/A/1/state"));
    EXPECT_EQ(payload("domira/x10/A/2/state"), "OFF");
    EXPECT_EQ(payload("domira/x10/D/4/state"), "ON"); // tracked, not announced
    EXPECT_EQ(client.last("domira/x10/C/3/state"), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"MQTT: connected to 127.0.0.1:1883"});
}

TEST_F(MqttBridgeTest, AReconnectRepublishesAndAnOutageIsLoggedOnce) {
    client.connect();
    client.disconnect("connection lost");
    client.disconnect("Connection refused");
    client.disconnect("Connection refused");
    bridge->moduleChanged({Lamp.address, Lamp.name, Lamp.type, S::Off, 0}); // while away
    client.clearPublished();
    client.connect();
    EXPECT_EQ(payload("domira/status"), "online");
    EXPECT_EQ(payload("domira/x10/A/1/state"), R"({"state":"OFF"})");
    EXPECT_TRUE(retained("homeassistant/light/domira_hall_a1/config"));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "MQTT: connected to 127.0.0.1:1883",
                       "MQTT: not connected to 127.0.0.1:1883: connection lost; trying again in "
                       "the background",
                       "MQTT: connected to 127.0.0.1:1883"}));
}

TEST_F(MqttBridgeTest, ChangesHeardEventsAndLabelsArePublished) {
    client.connect();
    bridge->moduleChanged({Lamp.address, Lamp.name, Lamp.type, S::On, 45});
    EXPECT_EQ(payload("domira/x10/A/1/state"), R"({"state":"ON","brightness":45})");
    bridge->heard({'A', 1}, X10Function::Off);
    EXPECT_EQ(payload("domira/x10/A/1/event"), "OFF");
    EXPECT_FALSE(retained("domira/x10/A/1/event"));
    bridge->heardHouse('B', X10Function::AllUnitsOff);
    EXPECT_EQ(payload("domira/x10/B/event"), "ALL_UNITS_OFF");
    bridge->statusLabelChanged("~A~1~ON;OK");
    EXPECT_EQ(payload("domira/result"), "~A~1~ON;OK");
    EXPECT_FALSE(retained("domira/result"));
}

TEST_F(MqttBridgeTest, SetMessagesBecomeCommandStrings) {
    client.connect();
    client.inject("domira/x10/A/1/set", R"({"state":"ON","brightness":40})");
    client.inject("domira/x10/A/1/set", R"({"state":"OFF"})");
    client.inject("domira/x10/A/2/set", "ON");
    EXPECT_EQ(submitted, (std::vector<std::string>{"A,1,DIM,14", "A,1,OFF", "A,2,ON"}));
    EXPECT_EQ(log.size(), 1u); // connected, nothing refused

    bridge->setInterface("CP290", DimScheme::Levels16);
    submitted.clear();
    client.inject("domira/x10/A/1/set", R"({"state":"ON","brightness":40})");
    EXPECT_EQ(submitted, std::vector<std::string>{"A,1,DIM,7"});
    EXPECT_NE(payload("homeassistant/light/domira_hall_a1/config").find("\"model\":\"CP290\""),
              std::string::npos);
}

TEST_F(MqttBridgeTest, ASetThatChangesNothingConfirmsTheState) {
    client.connect();
    client.clearPublished();
    client.inject("domira/x10/A/1/set", R"({"state":"ON","brightness":99})");
    EXPECT_TRUE(submitted.empty());
    EXPECT_EQ(payload("domira/x10/A/1/state"), R"({"state":"ON","brightness":100})");
}

TEST_F(MqttBridgeTest, BadInputIsIgnoredWithOneLogLineEach) {
    client.connect();
    log.clear();
    struct Case {
        const char* topic;
        std::string payload;
        const char* line;
        bool retained = false;
    } cases[] = {
        {"domira/x10/A/1/set", "{\"state\":", "MQTT: set for A1 ignored: malformed JSON"},
        {"domira/x10/A/1/set", R"({"state":"ON","brightness":400})",
         "MQTT: set for A1 ignored: \"brightness\" is out of range"},
        {"domira/x10/A/1/set", std::string(1024 * 1024, '{'),
         "MQTT: set for A1 ignored: the payload is too long (1048576 bytes)"},
        {"domira/x10/A/2/set", R"({"state":"ON"})",
         "MQTT: set for A2 ignored: an appliance takes ON or OFF"},
        {"domira/x10/C/3/set", "ON", "MQTT: set for C3 ignored: a remote takes no commands"},
        {"domira/x10/D/4/set", "ON",
         "MQTT: set for D4 ignored: the module is not configured in [Modules]"},
        {"domira/x10/E/5/set", "ON",
         "MQTT: set for E5 ignored: the module is not configured in [Modules]"},
        {"domira/x10/Q/1/set", "ON", "MQTT: message on unknown topic domira/x10/Q/1/set ignored"},
        {"domira/command", std::string(1024 * 1024, 'A'),
         "MQTT: command ignored: the payload is too long (1048576 bytes)"},
        // Kept by the broker: given again at every start and reconnect, never a command.
        {"domira/command", "EXIT", "MQTT: retained message on domira/command ignored", true},
        {"domira/x10/A/1/set", "ON", "MQTT: retained message on domira/x10/A/1/set ignored", true},
    };
    for (const Case& c : cases) {
        log.clear();
        client.inject(c.topic, c.payload, c.retained);
        ASSERT_EQ(log.size(), 1u) << c.topic;
        EXPECT_EQ(log[0].rfind(c.line, 0), 0u) << log[0];
    }
    EXPECT_TRUE(submitted.empty());
}

TEST_F(MqttBridgeTest, AFloodOfSetsIsEachPerformedOrRefused) {
    client.connect();
    log.clear();
    size_t accepted = 0;
    for (int i = 0; i < 10000; ++i) {
        refuseAll = i >= 100; // the queue is full after a hundred
        client.inject("domira/x10/A/2/set", i % 2 ? "ON" : "OFF");
        accepted += refuseAll ? 0 : 1;
    }
    EXPECT_EQ(submitted.size(), 10000u);
    EXPECT_EQ(accepted, 100u);
    ASSERT_EQ(log.size(), 9900u);
    EXPECT_EQ(log[0], "MQTT: set for A2 refused: A,2,OFF");
}

TEST_F(MqttBridgeTest, ARefusedStepEndsTheSet) {
    client.connect();
    bridge->moduleChanged({Lamp.address, Lamp.name, Lamp.type, S::Unknown, 0});
    refuseAll = true;
    client.inject("domira/x10/A/1/set", R"({"state":"ON","brightness":40})");
    EXPECT_EQ(submitted, std::vector<std::string>{"A,1,ON"});
}

TEST_F(MqttBridgeTest, CommandTopicTakesAnyExecuteString) {
    client.connect();
    client.inject("domira/command", "B,,ALL LIGHTS OFF");
    client.inject("domira/command", "SUSPEND");
    EXPECT_EQ(submitted, (std::vector<std::string>{"B,,ALL LIGHTS OFF", "SUSPEND"}));
    refuseAll = true;
    log.clear();
    client.inject("domira/command", "A,1,ON");
    EXPECT_EQ(log, std::vector<std::string>{"MQTT: command refused: A,1,ON"});
}

TEST_F(MqttBridgeTest, RemovedModulesAreWithdrawnFromTheHub) {
    client.connect();
    client.clearPublished();
    // What the broker retains from an earlier run: one module since removed, one still there,
    // one of another bridge.
    client.inject("homeassistant/switch/domira_hall_b9/config", "{\"name\":\"Old\"}");
    client.inject("homeassistant/light/domira_hall_a1/config", "{}");
    client.inject("homeassistant/light/domira_kitchen_a1/config", "{}");
    client.inject("homeassistant/switch/domira_hall_b9/config", ""); // our own empty echo
    EXPECT_EQ(client.published(), (std::vector<FakeMqttClient::Message>{
                                      {"homeassistant/switch/domira_hall_b9/config", "", true}}));

    // A module whose type changes in [Modules] moves to its new component.
    client.clearPublished();
    bridge->setModules({{Lamp.address, Lamp.name, ModuleType::Appliance, S::On, 100}, Fan, Door});
    EXPECT_EQ(payload("homeassistant/light/domira_hall_a1/config"), "");
    EXPECT_TRUE(retained("homeassistant/light/domira_hall_a1/config"));
    EXPECT_NE(payload("homeassistant/switch/domira_hall_a1/config"), "<none>");
    EXPECT_EQ(client.last("homeassistant/switch/domira_hall_a2/config"), nullptr); // unchanged

    // The same when one module changes; a new name alone withdraws nothing.
    client.clearPublished();
    bridge->moduleChanged(Lamp);
    EXPECT_EQ(payload("homeassistant/switch/domira_hall_a1/config"), "");
    EXPECT_NE(payload("homeassistant/light/domira_hall_a1/config").find("Hall lamp"),
              std::string::npos);
    EXPECT_EQ(client.last("homeassistant/switch/domira_hall_a2/config"), nullptr);
    client.clearPublished();
    bridge->moduleChanged({Lamp.address, "Porch lamp", ModuleType::Lamp, S::On, 100});
    for (const FakeMqttClient::Message& m : client.published())
        EXPECT_NE(m.payload, "") << m.topic;
    EXPECT_NE(payload("homeassistant/light/domira_hall_a1/config").find("Porch lamp"),
              std::string::npos);
}

// After a restart with a new ClientId, the configs of the old one would show every module
// twice and fire each remote trigger twice: they are withdrawn.
TEST_F(MqttBridgeTest, ConfigsOfAnEarlierClientIdAreWithdrawn) {
    client.connect();
    client.clearPublished();
    DiscoveryContext earlier{"homeassistant", "old-id", "CM11A"};
    std::vector<DiscoveryConfig> old = DiscoveryConfigs(earlier, Topics("domira"), Lamp);
    for (const DiscoveryConfig& c : DiscoveryConfigs(earlier, Topics("domira"), Door))
        old.push_back(c);
    for (const DiscoveryConfig& c : old)
        client.inject(c.topic, c.payload);
    // Another base topic's Domira keeps its own.
    for (const DiscoveryConfig& c : DiscoveryConfigs(earlier, Topics("upstairs"), Fan))
        client.inject(c.topic, c.payload);
    std::vector<FakeMqttClient::Message> withdrawn;
    for (const DiscoveryConfig& c : old)
        withdrawn.push_back({c.topic, "", true});
    EXPECT_EQ(client.published(), withdrawn);
}

const RfDeviceDefinition BackDoor{0x3F, RfDeviceKind::Door, "Back door"};
const RfDeviceDefinition Hall{0x1A, RfDeviceKind::Motion, "Hall", 90};
const RfDeviceDefinition KeyFob{0xE2, RfDeviceKind::SecurityRemote, "Key fob"};

// The security devices beside the modules: the back door and the key fob in [Modules].
class RfDeviceWithdrawalTest : public MqttBridgeTest {
protected:
    RfDeviceWithdrawalTest() : rf(*bridge) {
        rf.setDevices({BackDoor, KeyFob});
        client.connect();
        client.clearPublished();
    }
    static std::vector<DiscoveryConfig> configs(const char* clientId, const char* base,
                                                const RfDeviceDefinition& device) {
        return RfDiscoveryConfigs({"homeassistant", clientId, "CM11A"}, Topics(base), device);
    }
    static std::vector<FakeMqttClient::Message>
    withdrawals(const std::vector<DiscoveryConfig>& configs) {
        std::vector<FakeMqttClient::Message> messages;
        for (const DiscoveryConfig& c : configs)
            messages.push_back({c.topic, "", true});
        return messages;
    }
    RfHub rf;
};

// What the broker hands back at connect: a device since taken out, and every device announced
// under an earlier ClientId, go; the configured devices' own stay.
TEST_F(RfDeviceWithdrawalTest, RetainedConfigsOfDevicesNoLongerAnnouncedAreWithdrawn) {
    struct Case {
        const char* clientId;
        const char* base;
        RfDeviceDefinition device;
        bool withdrawn;
    } cases[] = {
        {"hall", "domira", Hall, true},
        {"hall", "domira", BackDoor, false},
        {"hall", "domira", {0x3F, RfDeviceKind::Door, "Old name"}, false},
        {"hall", "domira", KeyFob, false},
        // Was a remote, is a door now: the buttons go, the sensor stays.
        {"hall", "domira", {0x3F, RfDeviceKind::SecurityRemote, "Back door"}, true},
        {"old-id", "domira", BackDoor, true},
        {"old-id", "domira", KeyFob, true},
        {"old-id", "domira", Hall, true},
        {"old-id", "upstairs", BackDoor, false}, // another Domira's
    };
    for (const Case& c : cases) {
        client.clearPublished();
        std::vector<DiscoveryConfig> retained = configs(c.clientId, c.base, c.device);
        for (const DiscoveryConfig& config : retained)
            client.inject(config.topic, config.payload, true);
        EXPECT_EQ(client.published(),
                  c.withdrawn ? withdrawals(retained) : std::vector<FakeMqttClient::Message>{})
            << c.clientId << " " << c.base << " " << c.device.name;
    }
}

TEST_F(RfDeviceWithdrawalTest, ADeviceTakenOutOfTheSettingsIsWithdrawnAndTheRestLeftAlone) {
    rf.setDevices({{0x3F, RfDeviceKind::Door, "Garden door"}, Hall});
    std::vector<FakeMqttClient::Message> expected = withdrawals(configs("hall", "domira", KeyFob));
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.topic < b.topic; });
    for (const auto& list : {configs("hall", "domira", {0x3F, RfDeviceKind::Door, "Garden door"}),
                             configs("hall", "domira", Hall)})
        for (const DiscoveryConfig& c : list)
            expected.push_back({c.topic, c.payload, true});
    EXPECT_EQ(client.published(), expected);

    // Nothing changed: nothing said; and while disconnected the broker is told at the next connect.
    client.clearPublished();
    rf.setDevices({{0x3F, RfDeviceKind::Door, "Garden door"}, Hall});
    EXPECT_TRUE(client.published().empty());
    client.disconnect("gone");
    rf.setDevices({Hall});
    client.connect();
    client.clearPublished();
    for (const DiscoveryConfig& c : configs("hall", "domira", BackDoor))
        client.inject(c.topic, c.payload, true);
    EXPECT_EQ(client.published(), withdrawals(configs("hall", "domira", BackDoor)));
}

// The hub shows a module available only while Domira and its interface both are.
// A sensor's states reach the hub when they change: a battery that stays as it was is not told
// again with every state, and a new connection tells everything once more.
TEST_F(RfDeviceWithdrawalTest, ASensorsBatteryIsToldOnlyWhenItChanges) {
    RfDeviceState motion{Hall, "on", false, LocalDateTime{}};
    auto count = [this](const std::string& topic) {
        const auto& all = client.published();
        return std::count_if(all.begin(), all.end(),
                             [&](const FakeMqttClient::Message& m) { return m.topic == topic; });
    };
    for (int i = 0; i < 10; ++i) {
        motion.state = i % 2 ? "off" : "on";
        rf.changed(motion);
    }
    EXPECT_EQ(count("domira/rf/S1A/state"), 10);
    EXPECT_EQ(count("domira/rf/S1A/battery"), 1);
    motion.lowBattery = true;
    rf.changed(motion);
    rf.changed(motion); // the same again: nothing new to tell
    EXPECT_EQ(count("domira/rf/S1A/battery"), 2);
    EXPECT_EQ(count("domira/rf/S1A/state"), 10);
    EXPECT_EQ(payload("domira/rf/S1A/battery"), "ON");
    client.clearPublished();
    rf.announce({motion});
    EXPECT_EQ(count("domira/rf/S1A/battery"), 1);
    EXPECT_EQ(count("domira/rf/S1A/state"), 1);
}

TEST_F(MqttBridgeTest, TheInterfaceTopicFollowsWhetherTheInterfaceAnswers) {
    client.connect();
    EXPECT_EQ(payload("domira/interface"), "online");
    EXPECT_TRUE(retained("domira/interface"));
    client.clearPublished();
    bridge->interfaceAnswered(false);
    bridge->interfaceAnswered(false);
    EXPECT_EQ(client.published(),
              (std::vector<FakeMqttClient::Message>{{"domira/interface", "offline", true}}));
    client.disconnect("gone");
    client.connect();
    EXPECT_EQ(payload("domira/interface"), "offline");
    bridge->interfaceAnswered(true);
    EXPECT_EQ(payload("domira/interface"), "online");
}

TEST_F(MqttBridgeTest, AForgottenModuleLeavesNoRetainedState) {
    client.connect();
    client.clearPublished();
    bridge->moduleChanged({Lamp.address, Lamp.name, Lamp.type, S::Unknown, -1});
    EXPECT_EQ(client.published(),
              (std::vector<FakeMqttClient::Message>{{"domira/x10/A/1/state", "", true}}));
}

TEST_F(MqttBridgeTest, TheHubComingOnlineGetsEverythingAgain) {
    client.connect();
    client.clearPublished();
    client.inject("homeassistant/status", "offline");
    EXPECT_TRUE(client.published().empty());
    client.inject("homeassistant/status", "online");
    EXPECT_TRUE(retained("homeassistant/light/domira_hall_a1/config"));
    EXPECT_TRUE(retained("domira/x10/A/1/state"));
}

// Anyone may send "online" many times a second: while an announcement is on its way, all of them
// together ask for one more, made once the broker has taken the first.
TEST_F(MqttBridgeTest, AFloodOfOnlinesIsOneAnnouncementMore) {
    client.holdDeliveries(true);
    client.connect();
    auto announcements = [this] {
        return std::count_if(client.published().begin(), client.published().end(), [](auto& m) {
            return m.topic == "homeassistant/light/domira_hall_a1/config";
        });
    };
    ASSERT_EQ(announcements(), 1);
    for (int i = 0; i < 4000; ++i)
        client.inject("homeassistant/status", "online");
    EXPECT_EQ(announcements(), 1);
    client.deliverAll();
    EXPECT_EQ(announcements(), 2);
    client.deliverAll();
    EXPECT_EQ(announcements(), 2);
    // A retained "online" is the hub's from before: the connect has announced already.
    client.inject("homeassistant/status", "online", true);
    client.deliverAll();
    EXPECT_EQ(announcements(), 2);
}

TEST_F(MqttBridgeTest, ShutdownSaysOfflineThenDisconnects) {
    client.connect();
    bridge->shutdown();
    EXPECT_EQ(payload("domira/status"), "offline");
    EXPECT_TRUE(retained("domira/status"));
    EXPECT_FALSE(client.started());
}

} // namespace
} // namespace domira::mqtt
