#include "core/x10/command_parser.h"
#include "core/x10/text_case.h"

#include "core/x10/command_line.h"
#include "core/x10/numeric.h"

#include <array>
#include <exception>
#include <string>

namespace domira {

namespace {

constexpr int kRejected = -1;

struct Keyword {
    std::string_view text;
    int cp290; // CP290's own numbering
    int cm11a; // X10 function code, CM11A and CP10A
};

constexpr std::array<Keyword, 20> kKeywords = {{
    {"ON", cp290::On, x10::On},
    {"OFF", cp290::Off, x10::Off},
    {"DIM", cp290::Dim, x10::Dim},
    {"BRIGHTEN", kRejected, x10::Bright},
    {"ALL LIGHTS OFF", cp290::AllLightsOff, x10::AllLightsOff},
    {"ALLLIGHTSOFF", cp290::AllLightsOff, x10::AllLightsOff},
    {"ALOFF", cp290::AllLightsOff, x10::AllLightsOff},
    {"ALL LIGHTS ON", cp290::AllLightsOn, x10::AllLightsOn},
    {"ALLLIGHTSON", cp290::AllLightsOn, x10::AllLightsOn},
    {"ALON", cp290::AllLightsOn, x10::AllLightsOn},
    {"ALL UNITS OFF", cp290::AllUnitsOff, x10::AllUnitsOff},
    {"ALLUNITSOFF", cp290::AllUnitsOff, x10::AllUnitsOff},
    {"AUOFF", cp290::AllUnitsOff, x10::AllUnitsOff},
    {"FADE OFF", cp290::FadeOff, kRejected},
    {"FADE", cp290::FadeOff, kRejected},
    {"FADEOFF", cp290::FadeOff, kRejected},
    {"X-LIGHT ON", cp290::XLightOn, kRejected},
    {"XLIGHT", cp290::XLightOn, kRejected},
    {"STATUS REQUEST", kRejected, x10::StatusRequest},
    {"STATUSREQUEST", kRejected, x10::StatusRequest},
}};

bool IsCP290(CommandSet interface) {
    return interface == CommandSet::Cp290;
}

int FunctionCode(std::string_view field, CommandSet interface) {
    const std::string upper = AsciiUpper(field);
    for (const Keyword& k : kKeywords)
        if (k.text == upper)
            return IsCP290(interface) ? k.cp290 : k.cm11a;
    return kRejected;
}

std::optional<int> HouseOf(std::string_view field) {
    if (field.empty())
        return std::nullopt;
    int house = static_cast<unsigned char>(field[0]) - 65;
    return house >= 0 && house <= 15 ? std::optional(house) : std::nullopt;
}

// -1 for no unit.
std::optional<int> UnitOf(std::string_view field) {
    if (field.empty())
        return int{-1};
    int unit = RoundTo16(NumericValue(field) - 1);
    return unit >= 0 && unit <= 15 ? std::optional(unit) : std::nullopt;
}

// Only the dim-like functions take a level, and each interface has its own range.
bool LevelOk(CommandSet interface, int cmd, int level) {
    if (level == -1)
        return true;
    if (IsCP290(interface))
        return (cmd == cp290::Dim || cmd == cp290::XLightOn || cmd == cp290::AllLightsOff) &&
               level >= 0 && level <= 15;
    return (cmd == x10::Dim || cmd == x10::Bright) && level >= 0 && level <= 22;
}

// Without a unit only the whole-house functions make sense.
bool UnitRequirementOk(CommandSet interface, int unit, int cmd) {
    if (unit != -1)
        return true;
    const int allLightsOff = IsCP290(interface) ? int{cp290::AllLightsOff} : int{x10::AllLightsOff};
    return cmd == x10::AllUnitsOff || cmd == x10::AllLightsOn || cmd == allLightsOff;
}

std::optional<X10Command> Parse(std::string_view text, CommandSet commands) {
    std::optional<CommandFields> f = SplitCommandLine(text);
    if (!f)
        return std::nullopt;
    std::optional<int> house = HouseOf(f->house);
    std::optional<int> unit = house ? UnitOf(f->unit) : std::nullopt;
    if (!unit)
        return std::nullopt;
    X10Command c{*house, *unit};
    c.function = FunctionCode(f->cmd, commands);
    if (c.function == kRejected)
        return std::nullopt;
    c.level = RoundTo16(NumericValue(f->level) - 1);
    if (!LevelOk(commands, c.function, c.level) || !UnitRequirementOk(commands, c.unit, c.function))
        return std::nullopt;
    return c;
}

} // namespace

std::optional<X10Command> ParseX10Command(std::string_view text, CommandSet commands) {
    try {
        return Parse(text, commands);
    } catch (const std::exception&) {
        // A number that does not fit in 16 bits is a syntax error like any other.
        return std::nullopt;
    }
}

} // namespace domira
