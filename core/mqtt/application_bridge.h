#pragma once

#include "core/engine/line_budget.h"
#include "core/mqtt/mqtt_bridge.h"
#include "core/mqtt/rf_hub.h"
#include "platform/mqtt_client.h"

#include <memory>

namespace domira {

struct Domira;
struct Module;

namespace mqtt {

// The bridge bound to the application: [MQTT] read from the settings file, commands from the hub
// into the same screening and queue as bus commands, the module table, heard functions and the
// status label out to the hub, "offline" as the program ends. Made once the start sequence has
// read the settings; does nothing when [MQTT] Host is empty.
class ApplicationBridge {
public:
    ApplicationBridge(Domira& app, MqttClient& client);
    ApplicationBridge(const ApplicationBridge&) = delete;
    ApplicationBridge& operator=(const ApplicationBridge&) = delete;

    bool enabled() const { return bridge_->settings().enabled(); }
    // Connects in the background and announces the modules; never blocks.
    void start();

    MqttBridge& bridge() { return *bridge_; }

private:
    void updateInterface();
    std::vector<ModuleView> modules() const;
    void loadRecord();
    void saveRecord();

    // Lines about ignored input: a flood of junk costs a few lines, not one each.
    static constexpr int IgnoredLinesPerWindow = 20;
    static constexpr int IgnoredWindowMs = 10000;

    Domira& app_;
    MqttBridge::Log said_;
    std::unique_ptr<MqttBridge> bridge_;
    std::unique_ptr<LineBudget> ignoredLines_;
    std::unique_ptr<RfHub> rf_;
    std::string recordPath_;
    bool recordSaveDue_ = false;
    bool recordProblemSaid_ = false;
    // What a posted save checks: the binding may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The bridge's view of a module of the state table.
ModuleView ViewOf(const Module& module);

} // namespace mqtt
} // namespace domira
