// The MQTT bridge on the libmosquitto client against a real broker on 127.0.0.1: what a hub
// subscribing later finds retained, and what survives a restart of the broker.
#include "core/mqtt/mqtt_bridge.h"
#include "core/mqtt/rf_hub.h"
#include "platform/qt/mosquitto_client.h"
#include "tests/support/local_broker.h"
#include "tests/support/qt_wait.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace domira::mqtt {
namespace {

using test::WaitUntil;
using S = ModuleState;

const ModuleView Lamp{{'A', 1}, "Hall lamp", ModuleType::Lamp, S::On, 100};
const ModuleView Fan{{'B', 9}, "Fan", ModuleType::Appliance, S::Off, 0};
const RfDeviceDefinition BackDoor{0x3F, RfDeviceKind::Door, "Back door"};

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_mqtt_bridge_broker";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The bridge as the application will hold it, its commands collected instead of performed.
struct Domira {
    explicit Domira(int port) {
        client.setRetryDelays(50, 400);
        MqttSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.clientId = "test";
        bridge = std::make_unique<MqttBridge>(
            client, settings,
            [this](const std::string& command) {
                commands.push_back(command);
                return false;
            },
            [this](const std::string& line) { log.push_back(line); });
        bridge->setInterface("CM11A", DimScheme::Steps22);
        rf = std::make_unique<RfHub>(*bridge);
        bridge->onAnnounced = [this] { rf->announce(devices); };
    }
    void setDevices(const std::vector<RfDeviceDefinition>& definitions) {
        devices.clear();
        for (const RfDeviceDefinition& d : definitions) {
            RfDeviceState state;
            state.device = d;
            devices.push_back(state);
        }
        rf->setDevices(definitions);
    }
    MosquittoClient client;
    std::unique_ptr<MqttBridge> bridge;
    std::unique_ptr<RfHub> rf;
    std::vector<RfDeviceState> devices;
    std::vector<std::string> commands;
    std::vector<std::string> log;
};

// A hub: subscribes to everything and keeps the last payload of each topic.
struct Hub {
    explicit Hub(int port) {
        static int hubs = 0;
        client.setRetryDelays(50, 400);
        MqttClientOptions options;
        options.host = "127.0.0.1";
        options.port = port;
        options.clientId = "hub" + std::to_string(++hubs);
        client.configure(options);
        client.subscribe("homeassistant/#");
        client.subscribe("domira/#");
        client.onMessage = [this](const std::string& topic, const std::string& payload, bool) {
            last[topic] = payload;
        };
        client.start();
    }
    bool has(const std::string& topic, const std::string& payload) const {
        auto it = last.find(topic);
        return it != last.end() && it->second == payload;
    }
    bool has(const std::string& topic) const { return last.count(topic) > 0; }
    MosquittoClient client;
    std::map<std::string, std::string> last;
};

class MqttBridgeBrokerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtApp(); }
    void SetUp() override { broker.start(); }
    test::LocalBroker broker;
};

TEST_F(MqttBridgeBrokerTest, ALaterHubFindsDiscoveryAvailabilityAndStateRetained) {
    Domira domira(broker.port());
    domira.bridge->setModules({Lamp, Fan});
    domira.bridge->start();
    ASSERT_TRUE(WaitUntil([&] { return domira.client.isConnected(); }));

    Hub hub(broker.port());
    EXPECT_TRUE(WaitUntil([&] {
        return hub.has("domira/status", "online") &&
               hub.has("homeassistant/light/domira_test_a1/config") &&
               hub.has("homeassistant/switch/domira_test_b9/config") &&
               hub.has("domira/x10/A/1/state", R"({"state":"ON","brightness":100})");
    }));

    // A set from the hub becomes a command; the change it brings comes back as state.
    hub.client.publish("domira/x10/A/1/set", R"({"state":"ON","brightness":40})", false);
    ASSERT_TRUE(WaitUntil([&] { return !domira.commands.empty(); }));
    EXPECT_EQ(domira.commands, std::vector<std::string>{"A,1,DIM,14"});
    domira.bridge->moduleChanged({Lamp.address, Lamp.name, Lamp.type, S::On, 41});
    EXPECT_TRUE(WaitUntil(
        [&] { return hub.has("domira/x10/A/1/state", R"({"state":"ON","brightness":41})"); }));

    hub.client.publish("domira/x10/A/1/set", std::string(1024 * 1024, '{'), false);
    hub.client.publish("domira/x10/A/1/set", "OFF", false);
    ASSERT_TRUE(WaitUntil([&] { return domira.commands.size() == 2; }));
    EXPECT_EQ(domira.commands[1], "A,1,OFF");
    EXPECT_EQ(domira.log.back().rfind("MQTT: set for A1 ignored: the payload is too long", 0), 0u);
}

TEST_F(MqttBridgeBrokerTest, AfterABrokerRestartEverythingIsRepublished) {
    Domira domira(broker.port());
    domira.bridge->setModules({Lamp});
    domira.bridge->start();
    ASSERT_TRUE(WaitUntil([&] { return domira.client.isConnected(); }));

    broker.stop(); // without persistence it forgets every retained message
    ASSERT_TRUE(WaitUntil([&] { return !domira.client.isConnected(); }));
    domira.bridge->moduleChanged({Lamp.address, Lamp.name, Lamp.type, S::Off, 0});
    broker.start();
    ASSERT_TRUE(WaitUntil([&] { return domira.client.isConnected(); }, 30000));

    Hub hub(broker.port());
    // A loaded machine (CI runs every test at once) may take a while to come round.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return hub.has("domira/status", "online") &&
                   hub.has("homeassistant/light/domira_test_a1/config") &&
                   hub.has("domira/x10/A/1/state", R"({"state":"OFF"})");
        },
        30000))
        << "hub saw: online " << hub.has("domira/status", "online") << ", config "
        << hub.has("homeassistant/light/domira_test_a1/config") << ", state "
        << (hub.last.count("domira/x10/A/1/state") ? hub.last.at("domira/x10/A/1/state") : "-");
}

TEST_F(MqttBridgeBrokerTest, AModuleGoneFromTheSettingsIsWithdrawnAtTheNextStart) {
    std::set<std::string> record; // what the program keeps between runs
    {
        Domira before(broker.port());
        before.bridge->setModules({Lamp, Fan});
        before.setDevices({BackDoor});
        before.bridge->start();
        ASSERT_TRUE(WaitUntil([&] { return before.client.isConnected(); }));
        Hub hub(broker.port());
        ASSERT_TRUE(WaitUntil([&] {
            return hub.has("homeassistant/switch/domira_test_b9/config") &&
                   hub.has("homeassistant/binary_sensor/domira_test_s3f_battery/config");
        }));
        before.bridge->shutdown();
        EXPECT_TRUE(WaitUntil([&] { return hub.has("domira/status", "offline"); }));
        record = before.bridge->record();
    }
    const std::vector<std::string> gone = {
        "homeassistant/switch/domira_test_b9/config",
        "homeassistant/binary_sensor/domira_test_s3f/config",
        "homeassistant/binary_sensor/domira_test_s3f_battery/config"};
    Hub watcher(broker.port());
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(gone.begin(), gone.end(), [&](auto& t) { return watcher.has(t); });
    }));
    Domira after(broker.port());
    after.bridge->setRecord(record);
    after.bridge->setModules({Lamp});
    after.bridge->start();
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(gone.begin(), gone.end(), [&](auto& t) { return watcher.has(t, ""); });
    }));

    Hub later(broker.port());
    EXPECT_TRUE(WaitUntil([&] { return later.has("homeassistant/light/domira_test_a1/config"); }));
    for (const std::string& topic : gone) {
        EXPECT_FALSE(later.has(topic)) << topic;
        EXPECT_NE(std::find(after.log.begin(), after.log.end(), "MQTT: withdrew " + topic),
                  after.log.end())
            << topic;
    }
}

// The command-line clients a user tries first, as an independent implementation of the protocol.
TEST_F(MqttBridgeBrokerTest, MosquittoSubSeesItAllAndMosquittoPubSwitchesALamp) {
    Domira domira(broker.port());
    domira.bridge->setModules({Lamp});
    domira.bridge->start();
    ASSERT_TRUE(WaitUntil([&] { return domira.client.isConnected(); }));
    WaitUntil([] { return false; }, 200); // the retained messages are in place

    QString port = QString::number(broker.port());
    QProcess sub;
    sub.start("mosquitto_sub", {"-h", "127.0.0.1", "-p", port, "-t", "homeassistant/#", "-t",
                                "domira/#", "-v", "-C", "4", "-W", "10"});
    ASSERT_TRUE(sub.waitForFinished(15000)) << "mosquitto_sub (scripts/setup-deps --test)";
    QString seen = QString::fromUtf8(sub.readAllStandardOutput());
    EXPECT_TRUE(seen.contains("domira/status online")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("homeassistant/light/domira_test_a1/config {")) << seen.toStdString();
    EXPECT_TRUE(seen.contains(R"(domira/x10/A/1/state {"state":"ON","brightness":100})"))
        << seen.toStdString();

    QProcess pub;
    pub.start("mosquitto_pub", {"-h", "127.0.0.1", "-p", port, "-t", "domira/x10/A/1/set", "-m",
                                R"({"state":"OFF"})"});
    ASSERT_TRUE(pub.waitForFinished(15000));
    EXPECT_EQ(pub.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return !domira.commands.empty(); }));
    EXPECT_EQ(domira.commands, std::vector<std::string>{"A,1,OFF"});
}

TEST_F(MqttBridgeBrokerTest, ADomiraThatDiesLeavesOfflineBehind) {
    Hub hub(broker.port());
    ASSERT_TRUE(WaitUntil([&] { return hub.client.isConnected(); }));
    {
        Domira domira(broker.port());
        domira.bridge->start();
        ASSERT_TRUE(WaitUntil([&] { return hub.has("domira/status", "online"); }));
    } // gone without a clean disconnect
    EXPECT_TRUE(WaitUntil([&] { return hub.has("domira/status", "offline"); }));
}

} // namespace
} // namespace domira::mqtt
