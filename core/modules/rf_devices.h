#pragma once

#include "core/modules/module_kinds.h"
#include "core/x10/rf_frames.h"
#include "platform/clock.h"
#include "platform/profile_file.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domira {

// The kinds of security device: the rows motion, door and securityremote of the module kinds.
enum class RfDeviceKind { Motion, Door, SecurityRemote };
ModuleType TypeOf(RfDeviceKind kind);

std::string RfKindWord(RfDeviceKind kind);
std::optional<RfDeviceKind> ParseRfKindWord(const std::string& word);

// One security device of [Modules]: "S3F=door,Back door", "S1A=motion,Hall,90" (a motion
// sensor's quiet time in seconds, 60 when not given), "SE2=securityremote,Key fob". One without
// a name ("S44=door") is named by its id.
struct RfDeviceDefinition {
    uint8_t id = 0;
    RfDeviceKind kind = RfDeviceKind::Door;
    std::string name;
    int quietSeconds = 60;
    bool operator==(const RfDeviceDefinition&) const = default;
};

// The security lines of [Modules]: keys S and two hex digits. Bad ones are told to problem and
// left out; every other key is not this reader's.
std::vector<RfDeviceDefinition>
ReadRfDeviceList(const ProfileFile& settings,
                 const std::function<void(const std::string&)>& problem);

// What one device is doing: its state ("on"/"off" for motion, "open"/"closed" for a door,
// nothing for a remote, "unknown" before it was heard), its low battery flag, when it was last
// heard, since when its state holds, its last alert (what a motion sensor's quiet time counts
// from) and a remote's last button.
struct RfDeviceState {
    RfDeviceDefinition device;
    std::string state = "unknown";
    bool lowBattery = false;
    std::optional<LocalDateTime> lastHeard;
    std::optional<LocalDateTime> since;
    std::optional<LocalDateTime> lastAlert;
    std::string lastButton;
    std::string address() const { return rf::SecurityAddress(device.id); }
};

// Seconds of local time since 1970-01-01 00:00, the calendar's own count: two times of the
// clock compared across a restart.
int64_t LocalSeconds(const LocalDateTime& t);
// "2027-01-03T22:10:05", and back; nothing for text of another form or an impossible date.
std::string StampText(const LocalDateTime& t);
std::optional<LocalDateTime> ParseStamp(std::string_view text);

// The security devices fed by what the RF receivers hear. A motion sensor is on when it trips
// and off by itself after its quiet time (or at its own quiet message); a door is open or
// closed; a security remote's buttons are events. A low battery is told once, when the flag
// first shows.
class RfDeviceTable {
public:
    RfDeviceTable(TimerFactory& timers, Clock& clock) : timers_(timers), clock_(clock) {}

    void setDevices(const std::vector<RfDeviceDefinition>& devices);
    // A message heard; messages of ids not listed, and standard commands, change nothing.
    void heard(const rf::RfMessage& message);
    // What was kept across a restart, for a device still listed (the definition stays the
    // settings'). A motion sensor that was on is clear at once when its last alert is older
    // than its quiet time, and otherwise for the rest of it; one whose alert time is not known
    // gets its whole quiet time.
    void restore(const RfDeviceState& saved);

    std::vector<RfDeviceState> devices() const;
    const RfDeviceState* find(uint8_t id) const;

    // Told when a state changed (heard, or the quiet time ran out: source "heard" or "quiet").
    std::vector<std::function<void(const RfDeviceState&, const std::string& source)>>
        changeObservers;
    // Told a remote's button ("arm", "panic"...).
    std::vector<std::function<void(const RfDeviceState&, const std::string& event)>> eventObservers;
    // The low battery flag came up.
    std::function<void(const RfDeviceState&)> onLowBattery;

private:
    struct Entry {
        RfDeviceState state;
        std::unique_ptr<Timer> quiet;
    };
    void quietOver(uint8_t id);
    void armQuiet(Entry& e, int64_t ms);

    TimerFactory& timers_;
    Clock& clock_;
    std::map<uint8_t, Entry> entries_;
};

// The event word of a remote's action: "arm", "armhome", "disarm", "panic", "lightson",
// "lightsoff"; empty for a sensor's alert and normal.
std::string RfEventWord(rf::SecurityAction action);

} // namespace domira
