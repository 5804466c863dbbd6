// The bridge's pure rules: topic names, payload forms, dimming, discovery and settings.
#include "core/drivers/result.h"
#include "core/modules/rf_devices.h"
#include "core/mqtt/dimming.h"
#include "core/mqtt/discovery.h"
#include "core/mqtt/json.h"
#include "core/mqtt/mqtt_settings.h"
#include "core/mqtt/payloads.h"
#include "core/mqtt/topics.h"
#include "core/x10/command_parser.h"
#include "platform/profile_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <string>
#include <vector>

namespace domira::mqtt {
namespace {

constexpr X10Address A1{'A', 1};

ModuleView Light(ModuleState state, int level, X10Address address = A1) {
    return {address, "Hall lamp", ModuleType::Lamp, state, level};
}

TEST(TopicsTest, NamesTopicsUnderTheBase) {
    Topics t("domira");
    EXPECT_EQ(t.status(), "domira/status");
    EXPECT_EQ(t.command(), "domira/command");
    EXPECT_EQ(t.result(), "domira/result");
    EXPECT_EQ(t.set(A1), "domira/x10/A/1/set");
    EXPECT_EQ(t.state({'P', 16}), "domira/x10/P/16/state");
    EXPECT_EQ(t.event({'C', 3}), "domira/x10/C/3/event");
    EXPECT_EQ(t.houseEvent('C'), "domira/x10/C/event");
    EXPECT_EQ(t.allSets(), "domira/x10/+/+/set");
    EXPECT_EQ(Topics("home/x10gw").set(A1), "home/x10gw/x10/A/1/set");
}

TEST(TopicsTest, ParsesOnlyWellFormedSetTopics) {
    Topics t("domira");
    struct Case {
        const char* topic;
        std::optional<X10Address> address;
    } cases[] = {
        {"domira/x10/A/1/set", X10Address{'A', 1}}, {"domira/x10/P/16/set", X10Address{'P', 16}},
        {"domira/x10/A/0/set", std::nullopt},       {"domira/x10/A/17/set", std::nullopt},
        {"domira/x10/A/01/set", std::nullopt},      {"domira/x10/Q/1/set", std::nullopt},
        {"domira/x10/a/1/set", std::nullopt},       {"domira/x10/A/x/set", std::nullopt},
        {"domira/x10/AB/1/set", std::nullopt},      {"domira/x10/A/1/state", std::nullopt},
        {"domira/x10/A/1/2/set", std::nullopt},     {"other/x10/A/1/set", std::nullopt},
        {"domira/x10//set", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.parseSet(c.topic), c.address) << c.topic;
}

TEST(PayloadsTest, SetPayloadsByModuleType) {
    using T = ModuleType;
    struct Case {
        T type;
        std::string payload;
        std::optional<SetRequest> request;
        const char* reason;
    } cases[] = {
        {T::Lamp, R"({"state":"ON"})", SetRequest{true, {}}, ""},
        {T::Lamp, R"({"state":"OFF"})", SetRequest{false, {}}, ""},
        {T::Lamp, R"({"state":"ON","brightness":40})", SetRequest{true, 40}, ""},
        {T::Lamp, R"({"brightness":0,"state":"ON","transition":2})", SetRequest{true, 0}, ""},
        {T::Lamp, R"({"state":"OFF","brightness":40})", SetRequest{false, {}}, ""},
        {T::Lamp, R"({"state":"ON","brightness":100.0})", SetRequest{true, 100}, ""},
        {T::Lamp, "ON", SetRequest{true, {}}, ""},
        {T::Lamp, R"({"state":"ON","brightness":101})", {}, "out of range"},
        {T::Lamp, R"({"state":"ON","brightness":-1})", {}, "out of range"},
        {T::Lamp, R"({"state":"ON","brightness":40.5})", {}, "whole number"},
        {T::Lamp, R"({"state":"ON","brightness":"40"})", {}, "whole number"},
        {T::Lamp, R"({"state":"on"})", {}, "\"state\" must be"},
        {T::Lamp, R"({"state":true})", {}, "\"state\" must be"},
        {T::Lamp, R"({"brightness":40})", {}, "\"state\" is missing"},
        {T::Lamp, R"(["ON"])", {}, "not an object"},
        {T::Lamp, R"({"state":"ON")", {}, "malformed JSON"},
        {T::Lamp, "", {}, "malformed JSON"},
        {T::Appliance, "ON", SetRequest{true, {}}, ""},
        {T::Appliance, "OFF", SetRequest{false, {}}, ""},
        {T::Appliance, R"({"state":"ON"})", {}, "ON or OFF"},
        {T::Appliance, "on", {}, "ON or OFF"},
        {T::Appliance, "ON\n", {}, "ON or OFF"},
        {T::Remote, "ON", {}, "a remote takes no commands"},
        {T::Unknown, "ON", {}, "not configured"},
        {T::Lamp, std::string(1024 * 1024, ' '), {}, "too long (1048576 bytes)"},
    };
    for (const Case& c : cases) {
        SetParse parsed = ParseSetPayload(c.type, c.payload);
        EXPECT_EQ(parsed.request, c.request) << c.payload.substr(0, 60);
        EXPECT_NE(parsed.reason.find(c.reason), std::string::npos)
            << c.payload.substr(0, 60) << " -> " << parsed.reason;
    }
}

TEST(PayloadsTest, StateForms) {
    using S = ModuleState;
    EXPECT_EQ(StatePayload(Light(S::On, 40)), R"({"state":"ON","brightness":40})");
    EXPECT_EQ(StatePayload(Light(S::Off, 0)), R"({"state":"OFF"})");
    EXPECT_EQ(StatePayload(Light(S::On, -1)), R"({"state":"ON"})"); // level not known
    EXPECT_EQ(StatePayload(Light(S::Unknown, 0)), std::nullopt);
    EXPECT_EQ(StatePayload({A1, "Fan", ModuleType::Appliance, S::On, 100}), "ON");
    EXPECT_EQ(StatePayload({A1, "Fan", ModuleType::Appliance, S::Off, 0}), "OFF");
    EXPECT_EQ(StatePayload({A1, "", ModuleType::Unknown, S::Off, 0}), "OFF");
    EXPECT_EQ(StatePayload({A1, "Door", ModuleType::Remote, S::On, 100}), std::nullopt);
    EXPECT_EQ(EventPayload(X10Function::AllLightsOff), "ALL_LIGHTS_OFF");
    EXPECT_EQ(EventPayload(X10Function::Bright), "BRIGHT");
}

TEST(DimmingTest, StepsOnCm11aFromTheTrackedLevel) {
    using S = ModuleState;
    using V = std::vector<std::string>;
    struct Case {
        ModuleView module;
        SetRequest request;
        V commands;
    } cases[] = {
        {Light(S::On, 100), {true, 40}, V{"A,1,DIM,14"}}, // 60 points: 13.2 steps
        {Light(S::On, 40), {true, 100}, V{"A,1,BRIGHTEN,14"}},
        {Light(S::On, 100), {true, 1}, V{"A,1,DIM,22"}}, // 21 dims: one above the floor
        {Light(S::On, 50), {true, 52}, V{}},             // the same step, 11 of 22
        {Light(S::On, 50), {true, 53}, V{"A,1,BRIGHTEN,2"}},
        {Light(S::On, 41), {true, 50}, V{"A,1,BRIGHTEN,3"}}, // from step 9 to step 11
        {Light(S::On, 50), {true, 0}, V{"A,1,OFF"}},
        {Light(S::On, 50), {false, {}}, V{"A,1,OFF"}},
        {Light(S::Off, 0), {true, {}}, V{"A,1,ON"}},
        {Light(S::Off, 0), {true, 40}, V{"A,1,DIM,14"}}, // a dim of an off lamp starts at full
        {Light(S::Off, 0), {true, 100}, V{"A,1,ON", "A,1,BRIGHTEN,23"}},
        {Light(S::Unknown, 0), {true, 40}, V{"A,1,ON", "A,1,BRIGHTEN,23", "A,1,DIM,14"}},
        {Light(S::Unknown, 0), {true, 100}, V{"A,1,ON", "A,1,BRIGHTEN,23"}},
        {Light(S::On, -1), {true, 40}, V{"A,1,ON", "A,1,BRIGHTEN,23", "A,1,DIM,14"}},
        {Light(S::On, 70, {'P', 16}), {true, 30}, V{"P,16,DIM,9"}}, // step 15 to step 7
        {{A1, "Fan", ModuleType::Appliance, S::Off, 0}, {true, {}}, V{"A,1,ON"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandsFor(c.module, c.request, DimScheme::Steps22), c.commands)
            << c.module.level << " -> " << c.request.brightness.value_or(-1);
}

TEST(DimmingTest, NearestOfSixteenLevelsOnCp290) {
    struct Case {
        int brightness;
        const char* command;
    } cases[] = {
        {100, "A,1,DIM,16"}, {97, "A,1,DIM,16"}, {40, "A,1,DIM,7"}, {47, "A,1,DIM,8"},
        {6, "A,1,DIM,2"},    {3, "A,1,DIM,1"},   {0, "A,1,OFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CommandsFor(Light(ModuleState::On, 100), {true, c.brightness}, DimScheme::Levels16),
            std::vector<std::string>{c.command})
            << c.brightness;
    for (int level = 1; level <= 16; ++level)
        EXPECT_EQ(NearestCp290Level(Cp290LevelPercent(level)), level);
    EXPECT_EQ(Cp290LevelPercent(1), 0);
    EXPECT_EQ(Cp290LevelPercent(8), 47); // the builder shows 46.7 %
    EXPECT_EQ(Cp290LevelPercent(16), 100);
}

// What the command parser makes of a bus command string, as the bus turns it into a queue line.
struct Parsed {
    Result rc;
    int house, unit, cmd, level;
    bool operator==(const Parsed&) const = default;
};
Parsed ParseAsBusCommand(std::string command, int interface) {
    std::replace(command.begin(), command.end(), ',', '~');
    std::optional<X10Command> c =
        ParseX10Command("~" + command, interface == 0 ? CommandSet::Cp290 : CommandSet::Cm11a);
    if (!c)
        return Parsed{SyntaxError, 0, 0, 0, 0};
    return Parsed{Ok, c->house, c->unit, c->function, c->level};
}

TEST(DimmingTest, TheCommandsPassTheParserWithTheIntendedAmounts) {
    constexpr int Cp290 = 0, Cm11a = 1;
    auto cm11a = [](const ModuleView& m, int brightness) {
        return CommandsFor(m, {true, brightness}, DimScheme::Steps22);
    };
    // 13 steps down, 22 steps up, 13 steps up: the parser's level is the dim amount.
    EXPECT_EQ(ParseAsBusCommand(cm11a(Light(ModuleState::On, 100), 40)[0], Cm11a),
              (Parsed{Ok, 0, 0, 4, 13}));
    EXPECT_EQ(ParseAsBusCommand(cm11a(Light(ModuleState::Off, 0), 100)[1], Cm11a),
              (Parsed{Ok, 0, 0, 5, 22}));
    EXPECT_EQ(ParseAsBusCommand(cm11a(Light(ModuleState::On, 40, {'P', 16}), 100)[0], Cm11a),
              (Parsed{Ok, 15, 15, 5, 13}));
    EXPECT_EQ(ParseAsBusCommand(cm11a(Light(ModuleState::On, 40), 0)[0], Cm11a),
              (Parsed{Ok, 0, 0, 3, -1}));
    // The CP290 has its own numbering: DIM is 5, level 1..16 becomes 0..15.
    for (int brightness : {1, 40, 100}) {
        auto commands =
            CommandsFor(Light(ModuleState::Unknown, 0), {true, brightness}, DimScheme::Levels16);
        ASSERT_EQ(commands.size(), 1u);
        Parsed p = ParseAsBusCommand(commands[0], Cp290);
        EXPECT_EQ(p.rc, Ok) << commands[0];
        EXPECT_EQ(p.cmd, 5);
        EXPECT_EQ(p.level, NearestCp290Level(brightness) - 1);
    }
}

class DiscoveryTest : public ::testing::Test {
protected:
    JsonValue::Object parsed(const DiscoveryConfig& config) {
        JsonResult r = ParseJson(config.payload);
        EXPECT_TRUE(r.value) << r.error << "\n" << config.payload;
        return r.value ? *r.value->object() : JsonValue::Object{};
    }
    static std::string text(const JsonValue::Object& o, const char* key) {
        auto it = o.find(key);
        return it != o.end() && it->second.string() ? *it->second.string() : "<missing>";
    }

    DiscoveryContext context{"homeassistant", "Attic-1", "CM11A"};
    Topics topics{"domira"};
};

TEST_F(DiscoveryTest, ALightWithBrightnessOnTheBridgeDevice) {
    auto configs = DiscoveryConfigs(context, topics, Light(ModuleState::On, 100));
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].topic, "homeassistant/light/domira_Attic-1_a1/config");
    // Ids that used to meet stay apart: case, "-" and "_" count.
    std::set<std::string> ids;
    for (const char* clientId : {"attic-1", "attic_1", "Attic_1", "attic.1", "attic_2d1", "attic"})
        ids.insert(ObjectId({"homeassistant", clientId, "CM11A"}, {'A', 1}));
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(ObjectId({"homeassistant", "attic_1", "CM11A"}, {'A', 1}), "domira_attic_5f1_a1");
    JsonValue::Object o = parsed(configs[0]);
    EXPECT_EQ(text(o, "unique_id"), "domira_Attic-1_a1");
    EXPECT_EQ(text(o, "name"), "Hall lamp");
    EXPECT_EQ(text(o, "schema"), "json");
    EXPECT_EQ(text(o, "command_topic"), "domira/x10/A/1/set");
    EXPECT_EQ(text(o, "state_topic"), "domira/x10/A/1/state");
    // Home Assistant's rules: an entity with several availability topics is available only
    // when all say so under availability_mode "all"; flash and transition are JSON-schema
    // features a light has unless its config says false.
    const JsonValue::Array& availability = *o.at("availability").array();
    ASSERT_EQ(availability.size(), 2u);
    EXPECT_EQ(text(*availability[0].object(), "topic"), "domira/status");
    EXPECT_EQ(text(*availability[1].object(), "topic"), "domira/interface");
    EXPECT_EQ(text(o, "availability_mode"), "all");
    EXPECT_EQ(o.count("availability_topic"), 0u); // HA refuses both forms in one config
    EXPECT_FALSE(std::get<bool>(o.at("flash").value));
    EXPECT_FALSE(std::get<bool>(o.at("transition").value));
    EXPECT_EQ(*o.at("brightness_scale").number(), 100);
    EXPECT_TRUE(std::get<bool>(o.at("brightness").value));
    // Recent hubs read brightness support from the colour modes alone.
    ASSERT_TRUE(o.count("supported_color_modes"));
    const auto* modes = std::get_if<JsonValue::Array>(&o.at("supported_color_modes").value);
    ASSERT_TRUE(modes && modes->size() == 1u);
    EXPECT_EQ(*(*modes)[0].string(), "brightness");
    const JsonValue::Object& device = *o.at("device").object();
    EXPECT_EQ(text(device, "name"), "Domira");
    EXPECT_EQ(text(device, "model"), "CM11A");
}

// Configs this Domira announced under another ClientId for the same base topic are recognised
// by their topics; another program's, or another base topic's, are not.
TEST_F(DiscoveryTest, RecognisesConfigsOfAnEarlierClientId) {
    DiscoveryContext earlier{"homeassistant", "old-id", "CM11A"};
    for (ModuleType type : {ModuleType::Lamp, ModuleType::Appliance, ModuleType::Remote})
        for (const DiscoveryConfig& c :
             DiscoveryConfigs(earlier, topics, {A1, "Hall lamp", type, ModuleState::On, 100}))
            EXPECT_TRUE(IsEarlierClientConfig(topics, c.payload)) << c.payload;
    for (const DiscoveryConfig& c :
         DiscoveryConfigs(earlier, Topics("elsewhere"), Light(ModuleState::On, 100)))
        EXPECT_FALSE(IsEarlierClientConfig(topics, c.payload)) << c.payload;
    const std::string older = R"({"unique_id":"domira_x_a1","state_topic":"domira/x10/A/1/state",)"
                              R"("availability_topic":"domira/status"})";
    EXPECT_TRUE(IsEarlierClientConfig(topics, older));
    for (const char* other : {R"({"unique_id":"zigbee_1","state_topic":"domira/x10/A/1/state"})",
                              R"({"unique_id":"domira_x_a1","state_topic":"domira/x10/A/1/state"})",
                              R"({"unique_id":"domira_x_a1","state_topic":"domira/x10/Q/1/state",)"
                              R"("availability_topic":"domira/status"})",
                              "not json", ""})
        EXPECT_FALSE(IsEarlierClientConfig(topics, other)) << other;
}

TEST_F(DiscoveryTest, AnApplianceIsASwitchAndNamesAreEscaped) {
    ModuleView fan{{'B', 12}, "Fan \"big\"", ModuleType::Appliance, ModuleState::Off, 0};
    auto configs = DiscoveryConfigs(context, topics, fan);
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].topic, "homeassistant/switch/domira_Attic-1_b12/config");
    JsonValue::Object o = parsed(configs[0]);
    EXPECT_EQ(text(o, "name"), "Fan \"big\"");
    EXPECT_EQ(text(o, "payload_on"), "ON");
    EXPECT_EQ(text(o, "command_topic"), "domira/x10/B/12/set");
    EXPECT_EQ(o.count("brightness"), 0u);
}

TEST_F(DiscoveryTest, AMotionSensorOnAnX10AddressIsABinarySensorThatTakesNoCommands) {
    ModuleView motion{{'D', 4}, "Porch", ModuleType::Motion, ModuleState::On, 0};
    auto configs = DiscoveryConfigs(context, topics, motion);
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].topic, "homeassistant/binary_sensor/domira_Attic-1_d4/config");
    JsonValue::Object o = parsed(configs[0]);
    EXPECT_EQ(text(o, "device_class"), "motion");
    EXPECT_EQ(text(o, "state_topic"), "domira/x10/D/4/state");
    EXPECT_EQ(o.count("command_topic"), 0u);
    EXPECT_EQ(ConfigTopics(context, motion), std::vector<std::string>{configs[0].topic});
    EXPECT_EQ(StatePayload(motion), "ON");
    EXPECT_FALSE(ParseSetPayload(ModuleType::Door, "ON").request);
}

TEST_F(DiscoveryTest, ARemoteIsDeviceTriggersOnItsEventTopic) {
    ModuleView remote{{'C', 3}, "Door", ModuleType::Remote, ModuleState::Unknown, 0};
    auto configs = DiscoveryConfigs(context, topics, remote);
    ASSERT_EQ(configs.size(), 4u);
    EXPECT_EQ(configs[0].topic, "homeassistant/device_automation/domira_Attic-1_c3_on/config");
    JsonValue::Object o = parsed(configs[0]);
    EXPECT_EQ(text(o, "automation_type"), "trigger");
    EXPECT_EQ(text(o, "topic"), "domira/x10/C/3/event");
    EXPECT_EQ(text(o, "payload"), "ON");
    EXPECT_EQ(text(o, "subtype"), "turn_on");
    EXPECT_EQ(text(*o.at("device").object(), "via_device"), "domira_Attic-1");
    EXPECT_EQ(text(parsed(configs[1]), "payload"), "OFF");
    EXPECT_TRUE(DiscoveryConfigs(context, topics, {A1, "", ModuleType::Unknown}).empty());
}

TEST_F(DiscoveryTest, RecognisesItsOwnConfigTopicsOnly) {
    struct Case {
        const char* topic;
        bool own;
    } cases[] = {
        {"homeassistant/light/domira_Attic-1_a1/config", true},
        {"homeassistant/switch/domira_Attic-1_p16/config", true},
        {"homeassistant/device_automation/domira_Attic-1_c3_bright/config", true},
        {"homeassistant/device_automation/domira_Attic-1_c3_spam/config", false},
        {"homeassistant/light/domira_Attic-1_5f2_a1/config", false}, // another client id
        {"homeassistant/light/domira_Attic-1_q1/config", false},
        {"homeassistant/light/domira_Attic-1_a1/other", false},
        {"homeassistant/light/zigbee_lamp/config", false},
        {"other/light/domira_Attic-1_a1/config", false},
        // Security devices: a sensor, its battery, a remote's button.
        {"homeassistant/binary_sensor/domira_Attic-1_s3f/config", true},
        {"homeassistant/binary_sensor/domira_Attic-1_s3f_battery/config", true},
        {"homeassistant/device_automation/domira_Attic-1_se2_lightsoff/config", true},
        {"homeassistant/device_automation/domira_Attic-1_se2_on/config", false},
        {"homeassistant/binary_sensor/domira_Attic-1_s3f_spam/config", false},
        {"homeassistant/binary_sensor/domira_Attic-1_S3F/config", false}, // not as we write it
        {"homeassistant/binary_sensor/domira_Attic-1_s3g/config", false},
        {"homeassistant/binary_sensor/domira_Attic-1_s3/config", false},
        {"homeassistant/binary_sensor/domira_Attic-1_s3f0/config", false},
        {"homeassistant/binary_sensor/domira_Attic-1_5f2_s3f/config", false}, // another client id
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOwnConfigTopic(context, c.topic), c.own) << c.topic;
}

// What the bridge counts as its own must be what the devices announce, or it would withdraw
// its own live configs at every connect.
TEST_F(DiscoveryTest, ASecurityDeviceKnowsItsConfigTopicsAndTheBridgeOwnsThem) {
    struct Case {
        RfDeviceDefinition device;
        std::vector<std::string> topics;
    } cases[] = {
        {{0x3F, RfDeviceKind::Door, "Back door"},
         {"homeassistant/binary_sensor/domira_Attic-1_s3f/config",
          "homeassistant/binary_sensor/domira_Attic-1_s3f_battery/config"}},
        {{0x0A, RfDeviceKind::Motion, "Hall", 90},
         {"homeassistant/binary_sensor/domira_Attic-1_s0a/config",
          "homeassistant/binary_sensor/domira_Attic-1_s0a_battery/config"}},
        {{0xE2, RfDeviceKind::SecurityRemote, "Key fob"},
         {"homeassistant/device_automation/domira_Attic-1_se2_arm/config",
          "homeassistant/device_automation/domira_Attic-1_se2_armhome/config",
          "homeassistant/device_automation/domira_Attic-1_se2_disarm/config",
          "homeassistant/device_automation/domira_Attic-1_se2_panic/config",
          "homeassistant/device_automation/domira_Attic-1_se2_lightson/config",
          "homeassistant/device_automation/domira_Attic-1_se2_lightsoff/config"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> announced;
        for (const DiscoveryConfig& config : RfDiscoveryConfigs(context, topics, c.device)) {
            announced.push_back(config.topic);
            EXPECT_TRUE(IsOwnConfigTopic(context, config.topic)) << config.topic;
            // Under another client id, the same config is one to withdraw.
            EXPECT_TRUE(IsEarlierClientConfig(topics, config.payload)) << config.payload;
            EXPECT_FALSE(IsEarlierClientConfig(Topics("upstairs"), config.payload));
        }
        EXPECT_EQ(announced, c.topics) << c.device.name;
        EXPECT_EQ(RfConfigTopics(context, c.device), c.topics) << c.device.name;
    }
}

// Home Assistant's device-trigger discovery schema and its duplicate rule, as its MQTT
// integration has them: automation_type, topic, type and subtype are required strings, payload
// an optional one; the device takes only its known keys and needs an identifier; a trigger is
// refused when its device (by identifier), type and subtype are those of one already set up.
TEST_F(DiscoveryTest, EveryRemotesTriggersPassTheHubsSchemaAndNoneClash) {
    const std::set<std::string> deviceKeys = {"identifiers", "connections",    "manufacturer",
                                              "model",       "model_id",       "name",
                                              "hw_version",  "sw_version",     "serial_number",
                                              "via_device",  "suggested_area", "configuration_url"};
    std::vector<std::pair<DiscoveryConfig, std::string>> triggers; // and the name in [Modules]
    for (const ModuleView& remote : {ModuleView{{'C', 3}, "Door", ModuleType::Remote},
                                     ModuleView{{'D', 4}, "Desk", ModuleType::Remote}})
        for (const DiscoveryConfig& c : DiscoveryConfigs(context, topics, remote))
            triggers.emplace_back(c, remote.name);
    for (const RfDeviceDefinition& fob :
         {RfDeviceDefinition{0xE2, RfDeviceKind::SecurityRemote, "Key fob"},
          RfDeviceDefinition{0xE3, RfDeviceKind::SecurityRemote, "Car fob"}})
        for (const DiscoveryConfig& c : RfDiscoveryConfigs(context, topics, fob))
            triggers.emplace_back(c, fob.name);
    ASSERT_EQ(triggers.size(), 4u + 4u + 6u + 6u);
    std::set<std::string> keys;
    for (const auto& [config, name] : triggers) {
        SCOPED_TRACE(config.topic);
        JsonValue::Object o = parsed(config);
        EXPECT_EQ(text(o, "automation_type"), "trigger");
        for (const char* key : {"topic", "type", "subtype", "payload"})
            EXPECT_NE(text(o, key), "<missing>") << key;
        EXPECT_EQ(text(o, "topic").find_first_of("+#"), std::string::npos);
        ASSERT_TRUE(o.count("device") && o.at("device").object());
        const JsonValue::Object& device = *o.at("device").object();
        for (const auto& [key, value] : device) {
            EXPECT_TRUE(deviceKeys.count(key)) << key;
            if (key != "identifiers") {
                EXPECT_TRUE(value.string()) << key;
            }
        }
        const JsonValue::Array* ids = device.at("identifiers").array();
        ASSERT_TRUE(ids && !ids->empty() && ids->front().string());
        EXPECT_EQ(text(device, "name"), name);
        EXPECT_EQ(text(device, "via_device"), "domira_Attic-1");
        EXPECT_TRUE(
            keys.insert(*ids->front().string() + "|" + text(o, "type") + "|" + text(o, "subtype"))
                .second)
            << "conflicts with an existing device trigger";
    }
}

// Configs of other devices that look like a security device's are not taken for Domira's.
TEST_F(DiscoveryTest, OnlyDomirasOwnSecurityDeviceConfigsCountAsAnEarlierClients) {
    const std::string availability = R"("availability":[{"topic":"domira/status"}])";
    struct Case {
        std::string payload;
        bool earlier;
    } cases[] = {
        {R"({"unique_id":"domira_x_s3f","state_topic":"domira/rf/S3F/state",)" + availability + "}",
         true},
        {R"({"unique_id":"domira_x_s3f","state_topic":"domira/rf/SXY/state",)" + availability + "}",
         false},
        {R"({"unique_id":"domira_x_s3f","state_topic":"domira/rf/S3F/event",)" + availability + "}",
         false},
        {R"({"unique_id":"domira_x_s3f","state_topic":"domira/rf/s3f/state",)" + availability + "}",
         false},
        {R"({"unique_id":"other_s3f","state_topic":"domira/rf/S3F/state",)" + availability + "}",
         false},
        {R"({"unique_id":"domira_x_s3f","state_topic":"domira/rf/S3F/state"})", false},
        {R"({"automation_type":"trigger","topic":"domira/rf/SE2/event",)"
         R"("device":{"identifiers":["domira_x"]}})",
         true},
        {R"({"automation_type":"trigger","topic":"domira/rf/SE2/event",)"
         R"("device":{"identifiers":["zigbee_x"]}})",
         false},
        {R"({"automation_type":"trigger","topic":"domira/rf/SE2/event","device":{}})", false},
        {R"({"automation_type":"trigger","topic":"domira/rf/SE2/event",)"
         R"("device":{"identifiers":[7]}})",
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEarlierClientConfig(topics, c.payload), c.earlier) << c.payload;
}

class MqttSettingsTest : public ::testing::Test {
protected:
    MqttSettingsRead read(const std::string& section) {
        test::WriteFile(folder.file("Domira.INI"), "[Domira]\r\nX=1\r\n[MQTT]\r\n" + section);
        ProfileFile file(folder.file("Domira.INI"));
        return ReadMqttSettings(file);
    }
    test::TempFolder folder;
};

TEST_F(MqttSettingsTest, DefaultsAndOffWithoutAHost) {
    MqttSettingsRead r = read("");
    EXPECT_FALSE(r.settings.enabled());
    EXPECT_EQ(r.settings.port, 1883);
    EXPECT_EQ(r.settings.baseTopic, "domira");
    EXPECT_EQ(r.settings.discoveryPrefix, "homeassistant");
    EXPECT_EQ(r.settings.clientId, "domira");
    EXPECT_FALSE(r.settings.tls);
    EXPECT_TRUE(r.problems.empty());
}

TEST_F(MqttSettingsTest, ReadsEveryKeyInAnyCase) {
    MqttSettingsRead r = read("host=127.0.0.1\r\nPORT=8883\r\nUser=hub\r\nPasswordFile=/etc/pw\r\n"
                              "TLS=True\r\nCAFile=/etc/ca.pem\r\nBaseTopic=home/x10\r\n"
                              "DiscoveryPrefix=ha\r\nClientId=attic\r\n");
    const MqttSettings& s = r.settings;
    EXPECT_TRUE(s.enabled());
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, 8883);
    EXPECT_EQ(s.user, "hub");
    EXPECT_EQ(s.passwordFile, "/etc/pw");
    EXPECT_TRUE(s.tls);
    EXPECT_EQ(s.caFile, "/etc/ca.pem");
    EXPECT_EQ(s.baseTopic, "home/x10");
    EXPECT_EQ(s.discoveryPrefix, "ha");
    EXPECT_EQ(s.clientId, "attic");
    EXPECT_TRUE(r.problems.empty());

    MqttClientOptions o = ClientOptions(s);
    EXPECT_EQ(o.host, "127.0.0.1");
    EXPECT_EQ(o.passwordFile, "/etc/pw");
    ASSERT_TRUE(o.will);
    EXPECT_EQ(o.will->topic, "home/x10/status");
    EXPECT_EQ(o.will->payload, "offline");
    EXPECT_TRUE(o.will->retained);
}

TEST_F(MqttSettingsTest, BadValuesFallBackToTheDefaultWithOneLineEach) {
    MqttSettingsRead r = read("Host=broker\r\nPort=70000\r\nTLS=maybe\r\nBaseTopic=a/#\r\n"
                              "DiscoveryPrefix=/ha/\r\n");
    EXPECT_EQ(r.settings.port, 1883);
    EXPECT_FALSE(r.settings.tls);
    EXPECT_EQ(r.settings.baseTopic, "domira");
    EXPECT_EQ(r.settings.discoveryPrefix, "homeassistant");
    ASSERT_EQ(r.problems.size(), 4u);
    EXPECT_EQ(r.problems[0], "[MQTT] Port=70000 is not valid; using 1883");
    for (const char* port : {"0", "-1", "12a", "99999999999"})
        EXPECT_EQ(read(std::string("Port=") + port + "\r\n").settings.port, 1883) << port;
}

} // namespace
} // namespace domira::mqtt
