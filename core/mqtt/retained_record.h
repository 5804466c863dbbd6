#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace domira::mqtt {

// The topics this Domira left retained at the broker, kept between runs beside the settings
// file, so that it withdraws what it announced itself and nothing of another's.
inline constexpr const char* RecordFileName = "Domira.mqtt";
inline constexpr const char* RecordFileHeader = "Domira.mqtt 1";
inline constexpr size_t MaxRecordFileBytes = 4 * 1024 * 1024;

// Domira.mqtt in the folder of the settings file.
std::string RecordFilePath(const std::string& settingsPath);
// The header line, then one topic a line.
std::string RecordText(const std::set<std::string>& topics);
// The topics of such a text; nothing for anything else.
std::optional<std::set<std::string>> ParseRecord(std::string_view text);

} // namespace domira::mqtt
