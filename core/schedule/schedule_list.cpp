#include "core/schedule/schedule_list.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

namespace domira {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A decimal number and nothing else; a comma is not taken for the decimal point.
std::optional<double> Degrees(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Location> ReadLocation(const ProfileFile& settings,
                                     const std::function<void(const std::string&)>& problem) {
    auto latitudeText = settings.read(LocationSection, "Latitude");
    auto longitudeText = settings.read(LocationSection, "Longitude");
    if (!latitudeText && !longitudeText)
        return std::nullopt;
    auto latitude = Degrees(latitudeText.value_or(""));
    auto longitude = Degrees(longitudeText.value_or(""));
    std::string wrong;
    if (!latitude || std::fabs(*latitude) > 90)
        wrong = "Latitude=" + latitudeText.value_or("") + " is not -90 to 90";
    else if (!longitude || std::fabs(*longitude) > 180)
        wrong = "Longitude=" + longitudeText.value_or("") + " is not -180 to 180";
    if (!wrong.empty()) {
        if (problem)
            problem("[Location] " + wrong + " (decimal degrees); no sun times");
        return std::nullopt;
    }
    return Location{*latitude, *longitude};
}

std::vector<ScheduleEntry> ReadSchedule(const ProfileFile& settings,
                                        const std::optional<Location>& location,
                                        const std::function<void(const std::string&)>& problem) {
    std::vector<ScheduleEntry> entries;
    std::set<std::string> seen;
    for (const std::string& key : settings.keys(ScheduleSection)) {
        if (key.starts_with(";") || key.starts_with("#"))
            continue;
        const std::string value = settings.read(ScheduleSection, key).value_or("");
        auto leaveOut = [&](const std::string& why) {
            if (problem)
                problem("[Schedule] " + key + "=" + value + ": " + why + "; line ignored");
        };
        // Names match as keys do, without regard to case; the first is the one read.
        if (!seen.insert(Lower(key)).second) {
            if (problem)
                problem("[Schedule] " + key + ": listed more than once; only the first is read");
            continue;
        }
        if (settings.readIsCut(ScheduleSection, key)) {
            leaveOut("longer than " + std::to_string(ProfileFile::MaxValueLength) + " characters");
            continue;
        }
        ParsedScheduleLine parsed = ParseScheduleLine(key, value);
        if (!parsed.entry) {
            leaveOut(parsed.error);
            continue;
        }
        if (parsed.entry->when.followsTheSun() && !location) {
            leaveOut(std::string(ScheduleTimeWord(parsed.entry->when.time)) +
                     " needs [Location] Latitude= and Longitude=");
            continue;
        }
        entries.push_back(std::move(*parsed.entry));
    }
    return entries;
}

} // namespace domira
