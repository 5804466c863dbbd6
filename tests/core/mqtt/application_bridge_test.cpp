// The bridge bound to the application: what it logs of the hub's input goes through the
// application's log, a few lines a window however much junk arrives; the record of what it left at
// the broker is read at start, decides what is withdrawn, and is saved again as it changes.
#include "core/mqtt/application_bridge.h"
#include "core/mqtt/retained_record.h"
#include "platform/fake/fake_mqtt.h"
#include "tests/support/app_world.h"
#include "tests/support/driver_access.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace domira::mqtt {
namespace {

TEST(ApplicationBridge, AFloodOfIgnoredInputCostsAFewLinesAndOneCount) {
    test::TempFolder folder;
    test::WriteFile(folder.file("Domira.INI"), "[MQTT]\r\nHost=127.0.0.1\r\n");
    test::AppWorld w;
    w.app.state.iniPath = folder.file("Domira.INI");
    fake::FakeMqttClient client;
    ApplicationBridge bridge(w.app, client);
    ASSERT_TRUE(bridge.enabled());
    bridge.start();
    client.connect();
    auto count = [&](const std::string& part) {
        const auto& lines = w.app.transmissionLog.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    };
    for (int i = 0; i < 500; ++i)
        client.inject("domira/x10/Q/1/set", "ON");
    EXPECT_EQ(count("unknown topic domira/x10/Q/1/set ignored"), 20);
    w.world.advance(10000);
    EXPECT_EQ(count("480 more like these in the last 10 s not logged"), 1);
    // A new window writes again.
    client.inject("domira/x10/Q/1/set", "ON");
    EXPECT_EQ(count("unknown topic domira/x10/Q/1/set ignored"), 21);
}

using fake::FakeMqttClient;

class ApplicationBridgeTest : public ::testing::Test {
protected:
    ApplicationBridgeTest() {
        test::WriteFile(folder.file("Domira.INI"), "[MQTT]\r\nHost=127.0.0.1\r\n");
        w.app.state.iniPath = folder.file("Domira.INI");
        w.app.modules.table().define({{0, 0, ModuleType::Lamp, "Hall lamp"}});
    }
    std::string payload(const std::string& topic) const {
        const FakeMqttClient::Message* m = client.last(topic);
        return m ? m->payload : "<none>";
    }

    test::TempFolder folder;
    test::AppWorld w;
    FakeMqttClient client;
    const std::string record = folder.file("Domira.mqtt");
};

TEST_F(ApplicationBridgeTest, WithdrawsWhatItsRecordHoldsAndKeepsTheRecordTrue) {
    test::WriteFile(record, "Domira.mqtt 1\n"
                            "homeassistant/switch/domira_domira_b9/config\n"
                            "domira/x10/B/9/state\n");
    ApplicationBridge bridge(w.app, client);
    bridge.start();
    client.connect();
    EXPECT_EQ(payload("homeassistant/switch/domira_domira_b9/config"), "");
    EXPECT_EQ(payload("domira/x10/B/9/state"), "");
    // Another Domira's config, never in the record: left alone.
    client.clearPublished();
    client.inject("homeassistant/switch/domira_domira_b10/config", "{\"name\":\"Theirs\"}");
    EXPECT_TRUE(client.published().empty());
    w.world.advance(1); // the save waits for the next turn of the loop
    EXPECT_EQ(test::ReadFile(record), "Domira.mqtt 1\n"
                                      "homeassistant/light/domira_domira_a1/config\n");
    test::CommandPerformed(w.app.modules.table(), 1, 0, 0, x10::On, -1);
    w.world.advance(1);
    EXPECT_EQ(test::ReadFile(record), "Domira.mqtt 1\n"
                                      "domira/x10/A/1/state\n"
                                      "homeassistant/light/domira_domira_a1/config\n");
}

TEST_F(ApplicationBridgeTest, ADamagedRecordWithdrawsNothingAndSaysSo) {
    test::WriteFile(record, "Domira.mqtt 1\nhomeassistant/#\n");
    ApplicationBridge bridge(w.app, client);
    bridge.start();
    client.connect();
    client.inject("homeassistant/switch/domira_domira_b9/config", "{\"name\":\"Old\"}");
    for (const FakeMqttClient::Message& m : client.published())
        EXPECT_NE(m.payload, "") << m.topic;
    const auto& lines = w.app.transmissionLog.lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find("Domira.mqtt not read (it is damaged)") !=
                                      std::string::npos;
                           }),
              lines.end());
}

TEST(RetainedRecord, ReadsOnlyItsOwnForm) {
    const std::set<std::string> topics = {"domira/rf/S3F/state",
                                          "homeassistant/light/domira_x_a1/config"};
    EXPECT_EQ(ParseRecord(RecordText(topics)), topics);
    EXPECT_EQ(ParseRecord("Domira.mqtt 1\n"), std::set<std::string>{});
    for (const char* bad : {"", "Domira.mqtt 2\n", "Domira.mqtt 1\na/b", "Domira.mqtt 1\n\n",
                            "Domira.mqtt 1\na/+/b\n", "Domira.mqtt 1\na/#\n"})
        EXPECT_FALSE(ParseRecord(bad)) << bad;
    EXPECT_EQ(RecordFilePath("/home/me/.config/Domira/Domira.INI"),
              "/home/me/.config/Domira/Domira.mqtt");
}

} // namespace
} // namespace domira::mqtt
