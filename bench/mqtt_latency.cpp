// The MQTT half of a set's way, against a broker on 127.0.0.1: from a hub's publish of a set to
// the command string handed to the queue, and from a module change to the hub holding the new
// retained state; and the client's CPU time while it idles connected.
// Usage: mqtt_latency [count]
#include "core/mqtt/mqtt_bridge.h"
#include "platform/qt/mosquitto_client.h"
#include "tests/support/local_broker.h"
#include "tests/support/qt_wait.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace domira;
using namespace domira::mqtt;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms, p90 %.2f ms, max %.2f ms over %zu\n", what, ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    test::LocalBroker broker;
    broker.start();

    MosquittoClient client;
    MqttSettings settings;
    settings.host = "127.0.0.1";
    settings.port = broker.port();
    Clock::time_point submitted;
    MqttBridge bridge(
        client, settings,
        [&](const std::string&) {
            submitted = Clock::now();
            return false;
        },
        [](const std::string&) {});
    ModuleView lamp{{'A', 1}, "Lamp", ModuleType::Lamp, ModuleState::On, 100};
    bridge.setInterface("CM11A", DimScheme::Steps22);
    bridge.setModules({lamp});
    bridge.start();

    MosquittoClient hub;
    MqttClientOptions options;
    options.host = "127.0.0.1";
    options.port = broker.port();
    options.clientId = "hub";
    hub.configure(options);
    std::string lastState;
    Clock::time_point stateSeen;
    hub.onMessage = [&](const std::string& topic, const std::string& payload, bool) {
        if (topic == "domira/x10/A/1/state") {
            lastState = payload;
            stateSeen = Clock::now();
        }
    };
    hub.subscribe("domira/x10/A/1/state");
    hub.start();
    if (!test::WaitUntil([&] { return client.isConnected() && hub.isConnected(); })) {
        std::fprintf(stderr, "no connection to the broker\n");
        return 1;
    }
    test::WaitUntil([&] { return !lastState.empty(); });

    std::vector<double> toCommand, toState;
    for (int i = 0; i < count; ++i) {
        submitted = {};
        Clock::time_point sent = Clock::now();
        hub.publish("domira/x10/A/1/set", i % 2 ? "{\"state\":\"ON\"}" : "{\"state\":\"OFF\"}",
                    false);
        if (!test::WaitUntil([&] { return submitted != Clock::time_point{}; }, 5000))
            return 1;
        toCommand.push_back(Ms(submitted - sent));

        lamp.state = i % 2 ? ModuleState::On : ModuleState::Off;
        std::string expected =
            i % 2 ? "{\"state\":\"ON\",\"brightness\":100}" : "{\"state\":\"OFF\"}";
        Clock::time_point changed = Clock::now();
        bridge.moduleChanged(lamp);
        if (!test::WaitUntil([&] { return lastState == expected; }, 5000))
            return 1;
        toState.push_back(Ms(stateSeen - changed));
    }
    Report("set to command string", toCommand);
    Report("module change to retained state at the hub", toState);

    double before = CpuMs();
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("CPU of both clients, connected and idle for 10 s: %.0f ms\n", CpuMs() - before);
    bridge.shutdown();
    return 0;
}
