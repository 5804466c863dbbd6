#include "core/settings/settings_file.h"
#include "core/x10/text_case.h"

#include "core/engine/domira.h"
#include "platform/profile_file.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace domira {

namespace {

const char* const MainSection = "Domira";
const char* const CommandSection = "USER X-10 COMMANDS";
constexpr int StoredCommands = 64;

std::string CommandKey(int n) {
    return "Command" + std::to_string(n);
}

// The leading decimal number of a value, as the Windows profile functions read integers: an
// optional sign, then digits; 0 when the value does not begin with a number. A huge number is
// held at a bound far outside every accepted range instead of wrapping round into one.
int64_t LeadingInteger(const std::string& value) {
    constexpr int64_t bound = 1'000'000'000'000;
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    int64_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number >= bound ? bound : number * 10 + (value[i] - '0');
    return negative ? -number : number;
}

// An integer key: missingValue when the key is missing, and also when it is present but empty
// (Windows reads an empty integer value as a missing one).
int64_t ReadInteger(const ProfileFile& ini, const char* key, int64_t missingValue) {
    std::optional<std::string> value = ini.read(MainSection, key);
    if (!value || value->empty())
        return missingValue;
    return LeadingInteger(*value);
}

template <typename Field>
void ReadRanged(const ProfileFile& ini, const char* key, int64_t missingValue, int64_t low,
                int64_t high, Field& field) {
    int64_t value = ReadInteger(ini, key, missingValue);
    if (value >= low && value <= high)
        field = static_cast<Field>(value);
}

bool IsWord(const std::string& value, const char* word) {
    return AsciiUpper(value) == word;
}

// TRUE or FALSE in any case; any other text keeps the field; a missing key reads as `missing`.
void ReadBoolean(const ProfileFile& ini, const char* key, bool& field,
                 const char* missing = "False") {
    std::string value = ini.read(MainSection, key).value_or(missing);
    if (IsWord(value, "TRUE"))
        field = true;
    else if (IsWord(value, "FALSE"))
        field = false;
}

// The name exactly, letter case included; a missing key reads as "CP290".
void ReadInterface(const ProfileFile& ini, int16_t& field) {
    std::string value = ini.read(MainSection, "Interface").value_or("CP290");
    for (int16_t type : {CP290, CM11A, CP10A, CM15A, CM19A})
        if (value == InterfaceName(type))
            field = type;
}

void ReadCommands(const ProfileFile& ini, std::vector<std::string>& list) {
    for (int n = 1; n <= StoredCommands; ++n) {
        std::string line = ini.read(CommandSection, CommandKey(n)).value_or("");
        if (!line.empty())
            list.push_back(line);
    }
}

const char* BooleanText(bool value) {
    return value ? "True" : "False";
}

} // namespace

void ReadSettings(Domira& app) {
    RemoveStaleTemporaries(app.state.IniPath);
    const ProfileFile ini(app.state.IniPath);
    // Read as empty, and left alone at exit.
    if (ini.loadState() == ProfileFile::LoadState::Unreadable)
        std::fprintf(stderr, "Domira: settings not read, the defaults apply: %s\n",
                     ini.lastError().c_str());
    ReadSettings(app, ini);
}

void ReadSettings(Domira& app, const ProfileFile& ini) {
    State& s = app.state;
    ReadRanged(ini, "Interval", 1500, 1, 120000, s.Interval);
    ReadRanged(ini, "WaitTime", 15, 1, 119, s.WaitTime);
    ReadBoolean(ini, "PromptStart", s.PromptStart, "True");
    ReadRanged(ini, "CommPort", 1, 1, 8, s.CommPort);
    ReadBoolean(ini, "MonopolizeCommPort", s.MonopolizeCommPort);
    ReadInterface(ini, s.InterfaceType);
    ReadBoolean(ini, "LogIncomingTransmissions", s.LogIncomingTransmissions);
    ReadBoolean(ini, "LogOutgoingTransmissions", s.LogOutgoingTransmissions);
    ReadBoolean(ini, "DisplayClock", s.DisplayClock);
    ReadRanged(ini, "ClockRefreshRate", 0, 0, 32767, s.ClockRefreshRate);
    ReadBoolean(ini, "RightClickToConfigure", s.RightClickToConfigure);
    ReadBoolean(ini, "PersistentWindowPosition", s.PersistentWindowPosition);
    ReadBoolean(ini, "ShowDescriptionOnly", s.ShowDescriptionOnly);
    ReadRanged(ini, "Left", s.DefaultLeft, 1, 32767, s.SavedLeft);
    ReadRanged(ini, "Top", s.DefaultTop, 1, 32767, s.SavedTop);
    ReadCommands(ini, app.userCommands.lines);
    s.RfRelay = ini.read("RF", "Relay").value_or("");
}

void SaveSettings(Domira& app) {
    // Read afresh, so that what was edited by hand while the program ran is kept.
    ProfileFile ini(app.state.IniPath);
    WriteSettings(app, ini);
    // Nobody is told (the settings of this run are lost), but the old file stays whole.
    if (!ini.save())
        std::fprintf(stderr, "Domira: settings not saved: %s\n", ini.lastError().c_str());
}

void WriteSettings(const Domira& app, ProfileFile& ini) {
    const State& s = app.state;
    auto put = [&ini](const char* key, const std::string& value) {
        ini.write(MainSection, key, value);
    };
    put("CommPort", std::to_string(s.CommPort));
    put("MonopolizeCommPort", BooleanText(s.MonopolizeCommPort));
    put("Interface", InterfaceName(s.InterfaceType));
    put("LogIncomingTransmissions", BooleanText(s.LogIncomingTransmissions));
    put("LogOutgoingTransmissions", BooleanText(s.LogOutgoingTransmissions));
    put("DisplayClock", BooleanText(s.DisplayClock));
    put("ClockRefreshRate", std::to_string(s.ClockRefreshRate));
    put("RightClickToConfigure", BooleanText(s.RightClickToConfigure));
    put("PersistentWindowPosition", BooleanText(s.PersistentWindowPosition));
    put("ShowDescriptionOnly", BooleanText(s.ShowDescriptionOnly));
    put("Left", std::to_string(app.windowLeft));
    put("Top", std::to_string(app.windowTop));
    const auto& list = app.userCommands.lines;
    for (int n = 1; n <= StoredCommands; ++n) {
        bool present = static_cast<size_t>(n) <= list.size();
        ini.write(CommandSection, CommandKey(n), present ? list[n - 1] : std::string());
    }
}

} // namespace domira
