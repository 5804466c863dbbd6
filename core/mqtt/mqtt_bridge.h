#pragma once

#include "core/mqtt/dimming.h"
#include "core/mqtt/discovery.h"
#include "core/mqtt/module_view.h"
#include "core/mqtt/mqtt_settings.h"
#include "core/mqtt/topics.h"
#include "platform/mqtt_client.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace domira::mqtt {

// Puts the modules on an MQTT broker: availability, retained states, heard events, Home
// Assistant discovery, and commands from set and command topics. Commands go out as command
// strings in the bus form ("A,1,DIM,14") through submit, so they meet the same screening and
// queue as bus commands. The bridge keeps its own copy of the module table, fed by setModules
// and moduleChanged, to announce and republish everything whenever the connection comes back.
class MqttBridge {
public:
    // Returns true when the command was refused.
    using Submit = std::function<bool(const std::string& command)>;
    using Log = std::function<void(const std::string& line)>;

    MqttBridge(MqttClient& client, MqttSettings settings, Submit submit, Log log);
    ~MqttBridge();
    MqttBridge(const MqttBridge&) = delete;
    MqttBridge& operator=(const MqttBridge&) = delete;

    // The interface in use: its model goes into the discovery, its scheme decides the dimming.
    void setInterface(const std::string& model, DimScheme scheme);

    // Configures and starts the client; nothing when [MQTT] Host is empty.
    void start();
    // "offline" on the status topic, then a clean disconnect.
    void shutdown();

    // The whole table, at start; announces what changed and withdraws what is gone.
    void setModules(const std::vector<ModuleView>& modules);
    // The config and state topics of the security devices, which the RF hub announces and
    // publishes: wanted beside the modules' own, and those no longer wanted are withdrawn as a
    // module's are.
    void setRfTopics(std::set<std::string> configs, std::set<std::string> states);
    // Publishes a retained config or state (empty: withdraws it), kept in the record.
    void retain(const std::string& topic, const std::string& payload);

    // What this Domira left retained at the broker, configs and states: only these are ever
    // withdrawn, so a second Domira on the same ClientId never takes the first's entities
    // away. Given once before start, from where the program keeps it; told when it changed.
    void setRecord(std::set<std::string> topics) { record_ = std::move(topics); }
    const std::set<std::string>& record() const { return record_; }
    std::function<void()> onRecordChanged;
    // One module changed (its state, level, or what [Modules] says of it).
    void moduleChanged(const ModuleView& module);
    // A function heard for one unit (once for each unit it applied to), and one that addresses
    // the whole house code. The enum's values are the X10 function codes.
    void heard(X10Address address, X10Function function);
    void heardHouse(char house, X10Function function);
    // Every new text of the status label, published on the result topic as the bus shows it; the
    // outcome of commands from the command topic shows there.
    void statusLabelChanged(const std::string& text);
    // Whether the X10 interface answered the last exchange that shows it; retained on the
    // interface topic, which the hub takes as a second availability.
    void interfaceAnswered(bool answered);

    const MqttSettings& settings() const { return settings_; }
    // Where lines about ignored or refused input go (anyone on the broker can send it); the log
    // until set.
    void logIgnoredWith(Log log) { ignored_ = std::move(log); }
    const DiscoveryContext& discovery() const { return discovery_; }
    const Topics& topics() const { return topics_; }
    MqttClient& client() { return client_; }
    // Told after everything was announced again (a connect, the hub coming back), so that
    // what is announced elsewhere (the RF devices) follows.
    std::function<void()> onAnnounced;

private:
    void connected();
    void disconnected(const std::string& reason);
    void message(const std::string& topic, const std::string& payload, bool retained);
    void set(X10Address address, const std::string& payload);
    void command(const std::string& payload);
    void configSeen(const std::string& topic, const std::string& payload);

    void announce(const ModuleView& module);
    void publishState(const ModuleView& module);
    void announceAll();
    std::set<std::string> wantedConfigTopics() const;
    // The configs and the states this Domira should have retained now.
    std::set<std::string> wantedTopics() const;
    // Withdraws what the record holds and nothing wants any more.
    void withdrawUnwanted();
    std::string where() const;

    MqttClient& client_;
    MqttSettings settings_;
    Topics topics_;
    DiscoveryContext discovery_;
    DimScheme scheme_ = DimScheme::Steps22;
    Submit submit_;
    Log log_;
    Log ignored_;
    std::map<X10Address, ModuleView> modules_;
    std::set<std::string> rfConfigTopics_;
    std::set<std::string> rfStateTopics_;
    std::set<std::string> record_;
    bool started_ = false;
    bool saidDown_ = false;       // a failed attempt was logged since the last connect
    bool announceWanted_ = false; // the hub asked while an announcement was on its way
    bool interfaceAnswers_ = true;
};

} // namespace domira::mqtt
