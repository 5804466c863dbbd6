#include "core/x10/command_parser.h"
#include "core/x10/text_case.h"

#include "core/x10/command_line.h"
#include "core/x10/numeric.h"

#include <array>
#include <exception>
#include <string>

namespace domira {

namespace {

constexpr int16_t kRejected = -1;

struct Keyword {
    std::string_view text;
    int16_t cp290; // CP290's own numbering
    int16_t cm11a; // X10 function code, CM11A and CP10A
};

constexpr std::array<Keyword, 20> kKeywords = {{
    {"ON", 2, 2},
    {"OFF", 3, 3},
    {"DIM", 5, 4},
    {"BRIGHTEN", kRejected, 5},
    {"ALL LIGHTS OFF", 7, 6},
    {"ALLLIGHTSOFF", 7, 6},
    {"ALOFF", 7, 6},
    {"ALL LIGHTS ON", 1, 1},
    {"ALLLIGHTSON", 1, 1},
    {"ALON", 1, 1},
    {"ALL UNITS OFF", 0, 0},
    {"ALLUNITSOFF", 0, 0},
    {"AUOFF", 0, 0},
    {"FADE OFF", 4, kRejected},
    {"FADE", 4, kRejected},
    {"FADEOFF", 4, kRejected},
    {"X-LIGHT ON", 6, kRejected},
    {"XLIGHT", 6, kRejected},
    {"STATUS REQUEST", kRejected, 15},
    {"STATUSREQUEST", kRejected, 15},
}};

bool IsCP290(CommandSet Interface) {
    return Interface == CommandSet::Cp290;
}

int16_t FunctionCode(std::string_view field, CommandSet Interface) {
    const std::string upper = AsciiUpper(field);
    for (const Keyword& k : kKeywords)
        if (k.text == upper)
            return IsCP290(Interface) ? k.cp290 : k.cm11a;
    return kRejected;
}

std::optional<int16_t> HouseOf(std::string_view field) {
    if (field.empty())
        return std::nullopt;
    auto house = static_cast<int16_t>(static_cast<unsigned char>(field[0]) - 65);
    return house >= 0 && house <= 15 ? std::optional(house) : std::nullopt;
}

// -1 for no unit.
std::optional<int16_t> UnitOf(std::string_view field) {
    if (field.empty())
        return int16_t{-1};
    int16_t unit = RoundTo16(NumericValue(field) - 1);
    return unit >= 0 && unit <= 15 ? std::optional(unit) : std::nullopt;
}

// Only the dim-like functions take a level, and each interface has its own range.
bool LevelOk(CommandSet Interface, int16_t Cmd, int16_t Level) {
    if (Level == -1)
        return true;
    if (IsCP290(Interface))
        return (Cmd == 5 || Cmd == 6 || Cmd == 7) && Level >= 0 && Level <= 15;
    return (Cmd == 4 || Cmd == 5) && Level >= 0 && Level <= 22;
}

// Without a unit only the whole-house functions make sense.
bool UnitRequirementOk(CommandSet Interface, int16_t Unit, int16_t Cmd) {
    if (Unit != -1)
        return true;
    const int16_t allLightsOff = IsCP290(Interface) ? 7 : 6;
    return Cmd == 0 || Cmd == 1 || Cmd == allLightsOff;
}

std::optional<X10Command> Parse(std::string_view text, CommandSet commands) {
    std::optional<CommandFields> f = SplitCommandLine(text);
    if (!f)
        return std::nullopt;
    std::optional<int16_t> house = HouseOf(f->House);
    std::optional<int16_t> unit = house ? UnitOf(f->Unit) : std::nullopt;
    if (!unit)
        return std::nullopt;
    X10Command c{*house, *unit};
    c.function = FunctionCode(f->Cmd, commands);
    if (c.function == kRejected)
        return std::nullopt;
    c.level = RoundTo16(NumericValue(f->Level) - 1);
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
