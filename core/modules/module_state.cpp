#include "core/modules/module_state.h"

#include "core/x10/address.h"
#include "core/x10/rf_frames.h"

namespace domira {

void ModuleState::start(const ProfileFile& settings, ProblemSink problem) {
    std::vector<ModuleDefinition> modules = ReadModuleList(settings, problem);
    std::vector<RfDeviceDefinition> devices = ReadRfDeviceList(settings, problem);
    std::vector<NamedAddress> named;
    for (const ModuleDefinition& m : modules)
        named.push_back({AddressText(m.house, m.unit), m.name});
    for (const RfDeviceDefinition& d : devices)
        named.push_back({rf::SecurityAddress(d.id), d.name});
    TellSharedNames(named, problem);
    table_.define(std::move(modules));
    rfDevices_.setDevices(std::move(devices));
    file_ = std::make_unique<ModuleStateFile>(table_, timers_, StateFilePath(settings.path()),
                                              std::move(problem));
    file_->keep(rfDevices_);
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
