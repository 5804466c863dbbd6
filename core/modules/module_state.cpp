#include "core/modules/module_state.h"

namespace domira {

void ModuleState::start(const ProfileFile& settings, ProblemSink problem) {
    table_.define(ReadModuleList(settings, problem));
    rfDevices_.setDevices(ReadRfDeviceList(settings, problem));
    file_ = std::make_unique<ModuleStateFile>(table_, timers_, StateFilePath(settings.path()),
                                              std::move(problem));
    file_->load();
}

std::vector<std::string> ModuleState::scheduleEntriesOff() const {
    return file_ ? file_->entriesOff() : std::vector<std::string>{};
}

void ModuleState::setScheduleEntriesOff(std::vector<std::string> names) {
    if (file_)
        file_->setEntriesOff(std::move(names));
}

void ModuleState::exit() {
    if (file_)
        file_->flush();
}

} // namespace domira
