#include "core/modules/module_list.h"

#include "core/x10/address.h"
#include "core/x10/rf_frames.h"
#include "core/x10/text_case.h"

#include <map>
#include <set>

namespace domira {

namespace {

// "lamp, wallswitch, ... or remote".
std::string KindWords() {
    std::string words;
    auto kinds = ModuleKinds().subspan(1);
    for (size_t i = 0; i < kinds.size(); ++i)
        words += std::string(i == 0                  ? ""
                             : i + 1 == kinds.size() ? " or "
                                                     : ", ") +
                 std::string(kinds[i].word);
    return words;
}

constexpr int MaxQuietSeconds = 24 * 3600;

} // namespace

std::vector<ModuleDefinition> ReadModuleList(const ProfileFile& settings,
                                             const ProblemSink& problem) {
    std::vector<ModuleDefinition> modules;
    std::set<int> seen;
    auto leaveOut = [&](const std::string& key, const std::string& value, const std::string& why) {
        if (problem)
            problem("[Modules] " + key + "=" + value + ": " + why + "; line ignored");
    };
    for (const std::string& key : settings.keys(ModulesSection)) {
        if (key.starts_with(";") || key.starts_with("#"))
            continue;
        // Security devices (S3F) are the RF device list's.
        if (rf::ParseSecurityAddress(key))
            continue;
        const std::string value = settings.read(ModulesSection, key).value_or("");
        std::optional<HouseUnit> address = ParseHouseUnit(key, LetterCase::Either);
        if (!address) {
            leaveOut(key, value, "not an address A1 to P16");
            continue;
        }
        ModuleDefinition d;
        d.house = address->house;
        d.unit = address->unit;
        if (!seen.insert(d.house * 16 + d.unit).second) {
            if (problem)
                problem("[Modules] " + key + ": listed more than once; only the first is read");
            continue;
        }
        const size_t comma = value.find(',');
        const std::string_view typeWord = TrimBlanks(
            std::string_view(value).substr(0, comma == std::string::npos ? value.size() : comma));
        auto type = ParseTypeWord(typeWord);
        if (!type) {
            leaveOut(key, value, "unknown type (" + KindWords() + ")");
            continue;
        }
        d.type = *type;
        d.name = comma == std::string::npos
                     ? ""
                     : std::string(TrimBlanks(std::string_view(value).substr(comma + 1)));
        // A motion sensor's quiet time follows its name: "A8=motion,Garage motion,30".
        if (d.type == ModuleType::Motion) {
            const size_t last = d.name.rfind(',');
            const std::string number = std::string(
                TrimBlanks(last == std::string::npos ? d.name : d.name.substr(last + 1)));
            const bool digits =
                !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
            if (digits) {
                const int seconds = number.size() > 5 ? 0 : std::stoi(number);
                if (seconds < 1 || seconds > MaxQuietSeconds) {
                    leaveOut(key, value, "the quiet time is 1 to 86400 seconds");
                    continue;
                }
                d.quietSeconds = seconds;
                d.name = last == std::string::npos
                             ? ""
                             : std::string(TrimBlanks(std::string_view(d.name).substr(0, last)));
            }
        }
        // The address serves as the name of a module that has none.
        if (d.name.empty())
            d.name = AddressText(d.house, d.unit);
        if (problem && settings.readIsCut(ModulesSection, key))
            problem("[Modules] " + key + ": longer than " +
                    std::to_string(ProfileFile::MaxValueLength) +
                    " characters; the name is cut to \"" + d.name + "\"");
        modules.push_back(std::move(d));
    }
    return modules;
}

void TellSharedNames(const std::vector<NamedAddress>& modules, const ProblemSink& problem) {
    if (!problem)
        return;
    // A command by name reaches one module; names differing only in case are one name there.
    std::map<std::string, std::vector<const NamedAddress*>> byName;
    for (const NamedAddress& m : modules)
        byName[AsciiUpper(m.name)].push_back(&m);
    for (const NamedAddress& m : modules) {
        const auto& same = byName[AsciiUpper(m.name)];
        if (same.size() < 2 || same.front() != &m)
            continue;
        std::string addresses;
        for (size_t i = 0; i < same.size(); ++i)
            addresses += (i == 0 ? "" : i + 1 == same.size() ? " and " : ", ") + same[i]->address;
        problem("[Modules] " + addresses +
                (same.size() == 2 ? " are both named \"" : " are all named \"") + m.name +
                "\"; a command by that name is refused: use the address");
    }
}

} // namespace domira
