#pragma once

#include "core/drivers/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domira {

struct Domira;

inline constexpr const char* StoredScheduleFileName = "Domira.stored";
inline constexpr const char* StoredScheduleHeader = "Domira.stored 1";
inline constexpr const char* UploadScheduleDirective = "UPLOADSCHEDULE";

// What the interface holds of the schedule since the last upload that succeeded: the image, the
// year it was reckoned for and, for each stored macro, the entries it runs with their commands.
// Kept in Domira.stored beside the settings file, so that a restarted program still knows what
// the interface runs by itself.
struct StoredSchedule {
    int year = 0;
    int interfaceType = -1; // the Interface setting it was stored through
    std::vector<uint8_t> image;
    struct Entry {
        std::string name;
        std::string command;
    };
    struct Macro {
        int address = 0;
        std::vector<Entry> entries;
    };
    std::vector<Macro> macros;
    // An upload for the new year is queued (not kept in the file).
    bool renewalQueued = false;

    bool empty() const { return macros.empty(); }
    bool holds(std::string_view entryName) const;
    const Macro* macroAt(int address) const;
};

std::string StoredSchedulePath(const std::string& settingsPath);
// "Domira.stored 1", then "interface N", "year Y", "image HEX", and a line "macro ADDRESS
// NAME=COMMAND" for each entry a macro runs.
std::string StoredScheduleText(const StoredSchedule& stored);
std::optional<StoredSchedule> ParseStoredSchedule(std::string_view text);

// Reads Domira.stored at start; a missing or damaged file stores nothing.
void LoadStoredSchedule(Domira& app);

// Whether the interface runs this entry itself, so that the PC must not run it too: an entry
// stored, while the Interface setting is still the model it was stored in.
bool StoredInInterface(const Domira& app, std::string_view entryName);

// The upload of the UPLOADSCHEDULE directive: [Schedule] as this year's image, refused whole
// when too big, written block by block, then the interface's clock set to standard time. The
// status text says what was stored ("Upload Schedule: 2 entries, 48 of 1024 bytes;OK").
struct UploadOutcome {
    Result rc;
    std::string status;
};
UploadOutcome UploadSchedule(Domira& app);

// With StoreSchedule set: queues an upload when the image [Schedule] makes now differs from the
// one the interface holds (at start, and after the entries change).
void UploadScheduleIfChanged(Domira& app);

// After domira-ctl schedule off or on: with StoreSchedule the interface is brought in step;
// without it, an entry switched off that the interface holds is said to run there still.
void ScheduleEntrySwitched(Domira& app, const std::string& name, bool on);

// With StoreSchedule: once the PC's year is past the one the image was reckoned for, an upload
// is queued (stored times are those of a year's calendar and daylight saving).
void RenewStoredScheduleForTheYear(Domira& app);

// The interface ran the stored macro at this address: the text to log, naming its entries, and
// the module table told what its commands put on the line.
std::string StoredMacroRun(Domira& app, int address);

// Keeps the interface's clock in standard time while it holds a schedule: how far behind the
// PC's local time it is set now.
void UpdateInterfaceClockOffset(Domira& app);

} // namespace domira
