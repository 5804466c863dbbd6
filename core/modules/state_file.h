#pragma once

#include "core/modules/module_list.h"
#include "core/modules/module_table.h"
#include "platform/timer.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domira {

inline constexpr const char* StateFileName = "Domira.state";
// Levels out of 210 since version 2; version 1 counted in percent and is still read.
inline constexpr const char* StateFileHeader = "Domira.state 2";
inline constexpr const char* StateFileHeaderInPercent = "Domira.state 1";
// The table has at most 256 lines of a few bytes: anything near this bound is not ours.
inline constexpr size_t MaxStateFileBytes = 1024 * 1024;
inline constexpr int StateSaveDelayMs = 2000;

// Domira.state in the folder of the settings file.
std::string StateFilePath(const std::string& settingsPath);

struct SavedModuleState {
    int house = 0;
    int unit = 0;
    PowerState state = PowerState::Unknown;
    int level = -1;
    int onLevel = -1;
    bool operator==(const SavedModuleState&) const = default;
};

// The file: the header line, then one line a module whose state is known,
// "ADDRESS STATE LEVEL ONLEVEL" (A1 on 126 126), levels out of 210, "-" for one not known; then
// one line a schedule entry switched off, "schedule off NAME".
std::string StateFileText(const std::vector<Module>& modules,
                          const std::vector<std::string>& entriesOff = {});
// The states of such a text; false, with the reason in problem, for anything else.
bool ParseStateFile(std::string_view text, std::vector<SavedModuleState>& states,
                    std::string& problem, std::vector<std::string>* entriesOff = nullptr);

// Keeps the table in the state file: read once at start, written a moment after changes and at
// exit. Until the file was read (or refused) it is never written, so a start that fails early
// cannot wipe a good file. It follows the table's changes, so the table must change no more
// once this is gone.
class ModuleStateFile {
public:
    ModuleStateFile(ModuleTable& table, TimerFactory& timers, std::string path,
                    ProblemSink problem);
    ~ModuleStateFile();
    ModuleStateFile(const ModuleStateFile&) = delete;
    ModuleStateFile& operator=(const ModuleStateFile&) = delete;

    const std::string& path() const { return path_; }

    // Puts the saved states into the table with source restored. A missing file starts empty;
    // a damaged one starts empty and says so once.
    void load();
    // Saves now when the table differs from the file: at exit.
    void flush();
    bool saveScheduled() const;

    // The schedule's entries switched off, by name: read by load(), saved a moment after a
    // change as the table's changes are.
    const std::vector<std::string>& entriesOff() const { return entriesOff_; }
    void setEntriesOff(std::vector<std::string> names);

private:
    std::shared_ptr<ModuleStateFile*> self_;
    void changed();
    void save();

    ModuleTable& table_;
    std::string path_;
    ProblemSink problem_;
    std::unique_ptr<Timer> saveTimer_;
    bool loaded_ = false;
    bool restoring_ = false;
    bool failing_ = false;
    bool replaceDue_ = false; // the file was refused: replaced at the next save
    std::vector<std::string> entriesOff_;
    std::string lastText_; // what the file holds, as this program would write it
    // The file's bytes when it was last read or written (nothing: there was none), so that one
    // replaced or removed meanwhile is written again at exit.
    std::optional<std::string> onDisk_;
};

} // namespace domira
