#include "platform/qt/modules/on_demand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace domira {
namespace {

// This test finds, through its run path, only a stale web module and no MQTT module: what a
// user sees when a module is missing or from another build, and that nothing else breaks.

TEST(OnDemand, AMissingModuleIsSaidOnceAndTheClientStaysQuiet) {
    if (std::filesystem::exists(std::string(DOMIRA_MODULE_DIR) + "/libdomira-mqtt.so"))
        GTEST_SKIP() << "an installed MQTT module is in " << DOMIRA_MODULE_DIR;
    OnDemandMqttClient client;
    std::vector<std::string> said;
    client.onDisconnected = [&](const std::string& reason) { said.push_back(reason); };
    client.configure({});
    client.subscribe("domira/#");
    client.start();
    client.start();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("MQTT support is not installed: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("libdomira-mqtt.so"), std::string::npos) << said[0];
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.publish("domira/x", "y", false));
    EXPECT_EQ(client.undelivered(), 0u);
    client.stop();
}

TEST(OnDemand, AModuleFromAnotherBuildIsRefused) {
    OnDemandHttpServer server;
    std::string problem = server.start({});
    EXPECT_EQ(problem, "web support is not installed: libdomira-web.so is from another build of "
                       "Domira (0.0, this is " DOMIRA_VERSION ")");
    EXPECT_FALSE(server.send(1, "x"));
    server.close(1);
    server.stop();
}

} // namespace
} // namespace domira
