#include "core/modules/module_kinds.h"

#include "core/x10/text_case.h"

#include <array>

namespace domira {

namespace {

using enum ModuleType;
using enum HubShape;

// Facts behind the rows: a standard plug-in lamp module comes on at full from off, keeps a
// dimmed level on All Lights On and is alone among dimmers in ignoring All Lights Off; a
// two-way lamp module fades up to its last level, answers a status request and takes
// extended-code presets; appliance modules never dim and ignore All Lights On/Off.
constexpr std::array<ModuleKind, 7> Kinds = {{
    // type       word          dims  resume ALOn  ALOff AUOff 2-way preset state hub
    {Unknown, "unknown", true, false, false, false, true, false, false, true, Nothing, ""},
    {Lamp, "lamp", true, false, true, false, true, false, false, true, DimmingLight,
     "standard plug-in lamp modules (LM465, LM466 and their rebranded kin)"},
    {WallSwitch, "wallswitch", true, false, true, true, true, false, false, true, DimmingLight,
     "one-way dimmer wall switches (WS467 and the like)"},
    {Lamp2Way, "lamp2way", true, true, true, true, true, true, true, true, DimmingLight,
     "two-way lamp modules that fade up to their last level (LM14A)"},
    {Socket, "socket", false, false, true, true, true, false, false, true, SwitchLight,
     "screw-in lamp modules that switch but never dim (LM15A, LM15ES, LM15EB)"},
    {Appliance, "appliance", false, false, false, false, true, false, false, true, Switch,
     "appliance modules and switches (AM466, AM486, AD10, WS466)"},
    {Remote, "remote", false, false, false, false, false, false, false, false, Triggers,
     "hand-held, keychain and wall-mount transmitters: their signals are events"},
}};

} // namespace

std::span<const ModuleKind> ModuleKinds() {
    return Kinds;
}

const ModuleKind& KindOf(ModuleType type) {
    for (const ModuleKind& kind : Kinds)
        if (kind.type == type)
            return kind;
    return Kinds[0];
}

std::string_view TypeWord(ModuleType type) {
    return KindOf(type).word;
}

std::optional<ModuleType> ParseTypeWord(std::string_view word) {
    const std::string upper = AsciiUpper(word);
    if (upper == "LIGHT")
        return Lamp;
    for (const ModuleKind& kind : Kinds)
        if (kind.type != Unknown && AsciiUpper(kind.word) == upper)
            return kind.type;
    return std::nullopt;
}

} // namespace domira
