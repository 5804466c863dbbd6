#pragma once

#include "core/modules/module_list.h"
#include "core/modules/module_table.h"
#include "core/modules/rf_devices.h"
#include "core/modules/state_file.h"
#include "platform/profile_file.h"
#include "platform/timer.h"

#include <memory>
#include <string>

namespace domira {

// The module state part of the application: the table, the user's names for its modules and
// the file that keeps it across restarts.
class ModuleState {
public:
    ModuleState(TimerFactory& timers, Clock& clock)
        : timers_(timers), table_(timers), rfDevices_(timers, clock) {}

    // Once, at start, after the settings file was read: the modules of [Modules], then the states
    // saved in Domira.state beside the settings file. Each line left out and a state file refused
    // are told to problem, which stays in use for failed saves later.
    void start(const ProfileFile& settings, ProblemSink problem);
    // At exit: what changed since the last save goes to the file now.
    void exit();

    ModuleTable& table() { return table_; }
    const ModuleTable& table() const { return table_; }
    // The security devices of [Modules] (S3F=door,Back door), fed by what RF brings.
    RfDeviceTable& rfDevices() { return rfDevices_; }

    // The schedule's entries switched off, kept in the state file beside the modules' states.
    std::vector<std::string> scheduleEntriesOff() const;
    void setScheduleEntriesOff(std::vector<std::string> names);

private:
    TimerFactory& timers_;
    ModuleTable table_;
    RfDeviceTable rfDevices_;
    std::unique_ptr<ModuleStateFile> file_;
};

} // namespace domira
