#include "core/settings/settings_file.h"
#include "core/x10/text_case.h"

#include "core/settings/settings_keys.h"
#include "platform/profile_file.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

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

bool IsWord(const std::string& value, const char* word) {
    return AsciiUpper(value) == word;
}

// The key's value for its field as the file gives it; none keeps the field as it is.
std::optional<int64_t> ValueOf(const ProfileFile& ini, const SettingKey& key, const State& s) {
    switch (key.type) {
    case SettingType::Integer:
    case SettingType::Position: {
        int64_t missing = key.missingFrom ? s.*key.missingFrom : key.whenMissing;
        int64_t value = ReadInteger(ini, key.name, missing);
        if (value >= key.low && value <= key.high)
            return value;
        return std::nullopt;
    }
    case SettingType::Boolean: {
        std::string value =
            ini.read(MainSection, key.name).value_or(key.whenMissing ? "True" : "False");
        if (IsWord(value, "TRUE"))
            return 1;
        if (IsWord(value, "FALSE"))
            return 0;
        return std::nullopt;
    }
    case SettingType::Model: {
        // The name exactly, letter case included.
        std::string value =
            ini.read(MainSection, key.name).value_or(TraitsOf(key.whenMissing).name);
        for (const InterfaceTraits& t : AllInterfaceTraits())
            if (value == t.name)
                return t.kind;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

void ReadKey(const ProfileFile& ini, const SettingKey& key, State& s) {
    std::optional<int64_t> value = ValueOf(ini, key, s);
    if (key.type == SettingType::Model)
        s.unknownInterfaceWord = value ? "" : ini.read(MainSection, key.name).value_or("");
    if (!value)
        return;
    std::visit(
        [&](auto field) {
            using Value = std::remove_reference_t<decltype(s.*field)>;
            s.*field = static_cast<Value>(*value);
        },
        key.field);
}

std::string TextOf(const State& s, const SettingKey& key) {
    int64_t value =
        std::visit([&](auto field) { return static_cast<int64_t>(s.*field); }, key.field);
    switch (key.type) {
    case SettingType::Integer:
        return std::to_string(value);
    case SettingType::Position:
        return std::to_string(key.missingFrom == &State::defaultLeft ? s.windowLeft : s.windowTop);
    case SettingType::Boolean:
        return value ? "True" : "False";
    case SettingType::Model:
        if (!s.unknownInterfaceWord.empty())
            return s.unknownInterfaceWord;
        return InterfaceName(static_cast<int>(value));
    }
    return {};
}

void ReadCommands(const ProfileFile& ini, std::vector<std::string>& list) {
    for (int n = 1; n <= StoredCommands; ++n) {
        std::string line = ini.read(CommandSection, CommandKey(n)).value_or("");
        if (!line.empty())
            list.push_back(line);
    }
}

} // namespace

void ReadSettings(State& state, UserCommands& commands) {
    RemoveStaleTemporaries(state.iniPath);
    const ProfileFile ini(state.iniPath);
    // Read as empty, and left alone at exit.
    if (ini.loadState() == ProfileFile::LoadState::Unreadable)
        std::fprintf(stderr, "Domira: settings not read, the defaults apply: %s\n",
                     ini.lastError().c_str());
    ReadSettings(state, commands, ini);
}

void ReadSettings(State& state, UserCommands& commands, const ProfileFile& ini) {
    for (const SettingKey& key : SettingKeys())
        ReadKey(ini, key, state);
    ReadCommands(ini, commands.lines);
    // Not Domira's to write: [RF] is kept as it stands.
    state.rfRelay = ini.read("RF", "Relay").value_or("");
}

void SaveSettings(const State& state, const UserCommands& commands) {
    // Read afresh, so that what was edited by hand while the program ran is kept.
    ProfileFile ini(state.iniPath);
    WriteSettings(state, commands, ini);
    // Nobody is told (the settings of this run are lost), but the old file stays whole.
    if (!ini.save())
        std::fprintf(stderr, "Domira: settings not saved: %s\n", ini.lastError().c_str());
}

void WriteSettings(const State& state, const UserCommands& commands, ProfileFile& ini) {
    for (const SettingKey& key : SettingKeys())
        if (key.written)
            ini.write(MainSection, key.name, TextOf(state, key));
    const auto& list = commands.lines;
    for (int n = 1; n <= StoredCommands; ++n) {
        bool present = static_cast<size_t>(n) <= list.size();
        ini.write(CommandSection, CommandKey(n), present ? list[n - 1] : std::string());
    }
}

} // namespace domira
