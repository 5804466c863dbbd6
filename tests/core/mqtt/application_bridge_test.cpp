// The bridge bound to the application: what it logs of the hub's input goes through the
// application's log, a few lines a window however much junk arrives.
#include "core/mqtt/application_bridge.h"
#include "platform/fake/fake_mqtt.h"
#include "tests/support/app_world.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace domira::mqtt {
namespace {

TEST(ApplicationBridge, AFloodOfIgnoredInputCostsAFewLinesAndOneCount) {
    test::TempFolder folder;
    test::WriteFile(folder.file("Domira.INI"), "[MQTT]\r\nHost=127.0.0.1\r\n");
    test::AppWorld w;
    w.app.state.IniPath = folder.file("Domira.INI");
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

} // namespace
} // namespace domira::mqtt
