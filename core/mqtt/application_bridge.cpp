#include "core/mqtt/application_bridge.h"

#include "core/engine/command_interface.h"
#include "core/engine/domira.h"
#include "core/mqtt/retained_record.h"
#include "platform/profile_file.h"
#include "platform/small_file.h"

#include <cstdio>

namespace domira::mqtt {

namespace {

X10Address AddressOf(int house, int unit) {
    return X10Address{static_cast<char>('A' + house), unit + 1};
}

} // namespace

ModuleView ViewOf(const Module& module) {
    ModuleView view;
    view.address = AddressOf(module.house, module.unit);
    view.name = module.name;
    view.type = module.type;
    view.state = module.state;
    view.level = module.percent();
    view.fineLevel = module.level;
    view.onFineLevel = module.onLevel;
    return view;
}

ApplicationBridge::ApplicationBridge(Domira& app, MqttClient& client) : app_(app) {
    MqttSettingsRead read = ReadMqttSettings(ProfileFile(app.state.iniPath));
    auto log = [&app](const std::string& line) {
        app.transmissionLog.write(LogSource::Mqtt, line);
    };
    for (const std::string& problem : read.problems)
        log(problem);
    said_ = [log](const std::string& line) {
        // Also where a service's journal keeps it: a broker that is down is said once.
        std::fprintf(stderr, "domira: %s\n", line.c_str());
        log(line);
    };
    bridge_ = std::make_unique<MqttBridge>(
        client, read.settings,
        [&app](const std::string& command) {
            return ExecuteFromBus(app, command, CommandSource::Mqtt);
        },
        [this](const std::string& line) { said_(line); });
    if (!enabled())
        return;
    ignoredLines_ =
        std::make_unique<LineBudget>(app.platform.timers, IgnoredLinesPerWindow, IgnoredWindowMs,
                                     "MQTT: ", [this](const std::string& line) { said_(line); });
    bridge_->logIgnoredWith([this](const std::string& line) { ignoredLines_->write(line); });
    ModuleTable& table = app.modules.table();
    table.changeObservers.push_back([this](const Module& m) { bridge_->moduleChanged(ViewOf(m)); });
    table.onFunctionHeard = [this](int house, int unit, int function) {
        auto f = static_cast<X10Function>(function);
        if (unit < 0)
            bridge_->heardHouse(static_cast<char>('A' + house), f);
        else
            bridge_->heard(AddressOf(house, unit), f);
    };
    app.status.observeLabel([this](const std::string& text) {
        updateInterface();
        // Heard RF reaches the hub as the devices' own topics, once per message; as a result
        // it would come once per radio frame and answer no command.
        if (text.rfind("RF~", 0) != 0)
            bridge_->statusLabelChanged(text);
    });
    app.interfaceObservers.push_back(
        [this](bool answered) { bridge_->interfaceAnswered(answered); });
    app.beforeExit.push_back([this] {
        bridge_->shutdown();
        if (recordSaveDue_)
            saveRecord();
    });
    // Saved on the next turn of the loop: an announcement records many topics at once.
    bridge_->onRecordChanged = [this] {
        if (recordSaveDue_)
            return;
        recordSaveDue_ = true;
        app_.platform.pump.post([this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired() && recordSaveDue_)
                saveRecord();
        });
    };
    rf_ = std::make_unique<RfHub>(*bridge_);
    RfDeviceTable& rf = app.modules.rfDevices();
    bridge_->onAnnounced = [this] { rf_->announce(app_.modules.rfDevices().devices()); };
    rf.changeObservers.push_back(
        [this](const RfDeviceState& d, const std::string&) { rf_->changed(d); });
    rf.eventObservers.push_back(
        [this](const RfDeviceState& d, const std::string& e) { rf_->event(d, e); });
}

void ApplicationBridge::start() {
    if (!enabled())
        return;
    loadRecord();
    updateInterface();
    // A monopolised port opened at start: one that failed shows at once.
    if (app_.link.portError > 0)
        bridge_->interfaceAnswered(false);
    bridge_->setModules(modules());
    std::vector<RfDeviceDefinition> devices;
    for (const RfDeviceState& d : app_.modules.rfDevices().devices())
        devices.push_back(d.device);
    rf_->setDevices(devices);
    bridge_->start();
}

void ApplicationBridge::loadRecord() {
    recordPath_ = RecordFilePath(app_.state.iniPath);
    BoundedRead file = ReadBoundedFile(recordPath_, MaxRecordFileBytes);
    if (file.status == BoundedRead::Status::Missing)
        return;
    std::optional<std::set<std::string>> topics;
    if (file.status == BoundedRead::Status::Read)
        topics = ParseRecord(file.text);
    if (!topics) {
        // Withdrawing nothing is safe: what was announced stays until announced again.
        said_("MQTT: " + recordPath_ + " not read (" +
              (file.status == BoundedRead::Status::Read ? std::string("it is damaged")
                                                        : file.problem) +
              "); what earlier runs left at the broker stays there");
        return;
    }
    bridge_->setRecord(std::move(*topics));
}

void ApplicationBridge::saveRecord() {
    recordSaveDue_ = false;
    std::string problem;
    if (ReplaceFile(recordPath_, RecordText(bridge_->record()), problem)) {
        recordProblemSaid_ = false;
        return;
    }
    if (!recordProblemSaid_)
        said_("MQTT: " + recordPath_ + " not saved: " + problem);
    recordProblemSaid_ = true;
}

// The interface may change at run time (a directive, the Options page); the dimming follows.
void ApplicationBridge::updateInterface() {
    const InterfaceTraits& traits = TraitsOf(app_.state.interfaceType);
    bridge_->setInterface(traits.name, traits.commands == CommandSet::Cp290 ? DimScheme::Levels16
                                                                            : DimScheme::Steps22);
}

std::vector<ModuleView> ApplicationBridge::modules() const {
    std::vector<ModuleView> views;
    for (const Module& m : app_.modules.table().modules())
        views.push_back(ViewOf(m));
    return views;
}

} // namespace domira::mqtt
