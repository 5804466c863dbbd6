#pragma once

#include "core/mqtt/module_view.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace domira::mqtt {

// Longest payload the bridge reads; anything longer is refused unread.
constexpr size_t MaxPayloadLength = 4096;

// What a set message asks of a module.
struct SetRequest {
    bool on = false;
    std::optional<int> brightness; // 0..100, lights only
    bool operator==(const SetRequest&) const = default;
};

struct SetParse {
    std::optional<SetRequest> request; // nothing when refused
    std::string reason;                // why it was refused
};

// A light takes {"state":"ON"}, {"state":"OFF"}, {"state":"ON","brightness":40} (0 to 100; other
// members are ignored) and also the bare words ON and OFF; an appliance takes ON and OFF. A
// remote and an unconfigured module take nothing.
SetParse ParseSetPayload(ModuleType type, std::string_view payload);

// The retained state: the same forms, {"state":"ON","brightness":40} and {"state":"OFF"} for a
// light, ON or OFF otherwise. Nothing while the state is unknown, or for a remote.
std::optional<std::string> StatePayload(const ModuleView& module);

// An event's payload: ON, OFF, DIM, BRIGHT, ALL_UNITS_OFF, ALL_LIGHTS_ON, ALL_LIGHTS_OFF,
// STATUS_ON, STATUS_OFF, STATUS_REQUEST, HAIL_REQUEST, HAIL_ACKNOWLEDGE, PRESET_DIM_1,
// PRESET_DIM_2, EXTENDED_CODE, EXTENDED_DATA.
std::string EventPayload(X10Function function);

} // namespace domira::mqtt
