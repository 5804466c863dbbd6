// The module table's cost per piece of traffic: heard uploads (address, then a dim with its
// amount) and commands performed, over a table of 64 named modules, with one observer.
// Usage: module_table_bench [rounds]
#include "core/drivers/sent_events.h"
#include "core/modules/module_table.h"
#include "platform/fake/fake_world.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace domira;
using Steady = std::chrono::steady_clock;

namespace {

double NsPer(Steady::duration d, long count) {
    return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(count);
}

} // namespace

int main(int argc, char** argv) {
    long rounds = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 200000;
    fake::FakeWorld world;
    ModuleTable table(world);
    std::vector<ModuleDefinition> definitions;
    for (int house = 0; house < 4; ++house)
        for (int unit = 0; unit < 16; ++unit)
            definitions.push_back(
                {house, unit, unit % 4 == 3 ? ModuleType::Appliance : ModuleType::Lamp, "module"});
    table.define(definitions);
    long changes = 0;
    table.changeObservers.push_back([&](const Module&) { ++changes; });

    Steady::time_point start = Steady::now();
    for (long i = 0; i < rounds; ++i) {
        int house = static_cast<int>(i % 4);
        int unit = static_cast<int>(i % 16);
        table.heard(PowerLineEvent::address(house, unit));
        table.heard(PowerLineEvent::functionFor(house, i % 3 ? x10::Dim : x10::On, 2));
    }
    double heard = NsPer(Steady::now() - start, rounds);

    start = Steady::now();
    // A command performed is what the CM11A's driver tells the table it put on the line.
    for (long i = 0; i < rounds; ++i) {
        X10Command c{static_cast<int>(i % 4), static_cast<int>(i % 16),
                     static_cast<int>(i % 3 ? x10::Bright : x10::Off), 3};
        table.sent(Cm11aSentEvents(c));
    }
    double sent = NsPer(Steady::now() - start, rounds);

    std::printf("heard address and function: %.0f ns; command performed: %.0f ns; over %ld "
                "rounds, %ld changes told\n",
                heard, sent, rounds, changes);
    return 0;
}
