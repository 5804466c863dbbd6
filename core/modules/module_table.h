#pragma once

#include "core/modules/levels.h"
#include "core/modules/module_kinds.h"
#include "core/modules/power_line_event.h"
#include "core/x10/address.h"
#include "platform/timer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace domira {

enum class PowerState { Unknown, On, Off };
enum class ChangeSource { None, Sent, Heard, Reported, Restored, Quiet };

// The words users and the bus see: "unknown", "on", "off"; "", "sent", "heard", "reported",
// "restored", "quiet" (a motion sensor's quiet time ran out). The type words are the kinds'
// (module_kinds.h).
std::string_view StateWord(PowerState state);
std::string_view SourceWord(ChangeSource source);
std::optional<PowerState> ParseStateWord(std::string_view word);
std::optional<ChangeSource> ParseSourceWord(std::string_view word);

struct Module {
    int house = 0; // 0..15, A..P
    int unit = 0;  // 0..15, units 1..16
    std::string name;
    ModuleType type = ModuleType::Unknown;
    PowerState state = PowerState::Unknown;
    int level = -1;   // 0..FullLevel (0 while off); -1 while not known
    int onLevel = -1; // the last level while on, which a module that resumes comes back to
    ChangeSource source = ChangeSource::None;
    bool pending = false; // a status request waits for its reply
    int quietSeconds = 0; // a motion sensor's: off by itself this long after its last ON

    std::string address() const { return AddressText(house, unit); }
    // The level as users see it: percent, never 0 while on; -1 while not known.
    int percent() const { return PercentOfLevel(level, state == PowerState::On); }
};

// What a module that the user named in [Modules] is.
struct ModuleDefinition {
    int house = 0;
    int unit = 0;
    ModuleType type = ModuleType::Lamp;
    std::string name;
    int quietSeconds = 0; // a motion sensor's quiet time; 0: only its own OFF ends an ON
};

// What each module is doing, from the traffic Domira sent and heard. X10 addressing builds up per
// house code: addresses collect until a function for that house arrives, the function applies to
// every collected unit, and the next address after a function starts a new set. Sent and heard
// traffic share one power line, so they share these sets too.
class ModuleTable {
public:
    static constexpr int StatusReplyWaitMs = 3000;

    explicit ModuleTable(TimerFactory& timers);
    ~ModuleTable();
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;

    // The user's modules; replaces the names and types of what is known, keeps states.
    void define(const std::vector<ModuleDefinition>& definitions);

    // One piece of traffic that an interface put on the line for a command performed.
    void sent(const PowerLineEvent& event);
    // What one command put on the line, in order.
    void sent(std::span<const PowerLineEvent> events) {
        for (const PowerLineEvent& e : events)
            sent(e);
    }
    // One piece of traffic that the incoming monitor decoded.
    void heard(const PowerLineEvent& event);
    // A state read back at start, levels out of FullLevel.
    void restore(int house, int unit, PowerState state, int level, int onLevel);
    // Forgets what is known of one module (its name and kind stay), or of all with house -1:
    // they show unknown, told to the observers, as if never heard.
    void forget(int house = -1, int unit = -1);

    // Every module known, in address order (A1, A2 .. A16, B1 ..).
    std::vector<Module> modules() const;
    const Module* find(int house, int unit) const;

    // Told of each change of a module's state or level, of each status reply and of each
    // state restored, in the order added.
    std::vector<std::function<void(const Module&)>> changeObservers;
    // Told of each function heard on the power line: once for each addressed unit it reached,
    // or once with unit -1 for a function of the whole house (All Units Off, All Lights On/Off).
    // A remote's signals leave the table only this way: they are events, not a state.
    std::function<void(int house, int unit, int function)> onFunctionHeard;

private:
    struct HouseAddressing {
        uint16_t units = 0; // one bit for each of the house's 16 units: bit n, unit index n
        bool functionSeen = false;
    };

    void apply(const PowerLineEvent& event, ChangeSource source);
    void applyFunction(const PowerLineEvent& event, ChangeSource source);
    void tellHeard(const PowerLineEvent& event, ChangeSource source);
    void applyToUnit(Module& m, const PowerLineEvent& event, ChangeSource source);
    void applyExtended(const PowerLineEvent& event, ChangeSource source);
    void dim(Module& m, const PowerLineEvent& event, ChangeSource source);
    void set(Module& m, PowerState state, int level, ChangeSource source);
    void markPending(Module& m);
    void followQuietTime(Module& m, PowerState state);
    Module& entry(int house, int unit);
    static int Key(int house, int unit) { return house * 16 + unit; }

    TimerFactory& timers_;
    std::map<int, Module> modules_;
    std::array<HouseAddressing, 16> houses_{};
    std::map<int, std::unique_ptr<Timer>> replyTimers_;
    std::map<int, std::unique_ptr<Timer>> quietTimers_;
};

} // namespace domira
