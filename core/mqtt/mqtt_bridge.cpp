#include "core/mqtt/mqtt_bridge.h"

#include "core/mqtt/payloads.h"

#include <algorithm>
#include <iterator>

namespace domira::mqtt {

namespace {

// Topics come from anyone on the broker: keep the log line short.
std::string Shown(const std::string& text) {
    constexpr size_t Longest = 80;
    return text.size() <= Longest ? text : text.substr(0, Longest) + "...";
}

std::set<std::string> TopicSet(std::vector<std::string> topics) {
    return {std::make_move_iterator(topics.begin()), std::make_move_iterator(topics.end())};
}

} // namespace

MqttBridge::MqttBridge(MqttClient& client, MqttSettings settings, Submit submit, Log log)
    : client_(client), settings_(std::move(settings)), topics_(settings_.baseTopic),
      submit_(std::move(submit)), log_(std::move(log)), ignored_(log_) {
    discovery_.prefix = settings_.discoveryPrefix;
    discovery_.clientId = settings_.clientId;
    client_.onConnected = [this] { connected(); };
    client_.onDisconnected = [this](const std::string& reason) { disconnected(reason); };
    client_.onMessage = [this](const std::string& topic, const std::string& payload,
                               bool retained) { message(topic, payload, retained); };
    client_.onAllDelivered = [this] {
        if (announceWanted_)
            announceAll();
    };
}

MqttBridge::~MqttBridge() {
    client_.onConnected = nullptr;
    client_.onDisconnected = nullptr;
    client_.onMessage = nullptr;
    client_.onAllDelivered = nullptr;
}

void MqttBridge::setInterface(const std::string& model, DimScheme scheme) {
    scheme_ = scheme;
    if (discovery_.interfaceModel == model)
        return;
    discovery_.interfaceModel = model;
    if (client_.isConnected())
        announceAll();
}

void MqttBridge::start() {
    if (!settings_.enabled() || started_)
        return;
    started_ = true;
    client_.configure(ClientOptions(settings_));
    client_.subscribe(topics_.allSets());
    client_.subscribe(topics_.command());
    client_.subscribe(discovery_.prefix + "/status");
    for (const std::string& filter : ConfigFilters(discovery_))
        client_.subscribe(filter);
    client_.start();
}

void MqttBridge::shutdown() {
    if (!started_)
        return;
    started_ = false;
    client_.publish(topics_.status(), "offline", true);
    client_.stop();
}

void MqttBridge::setModules(const std::vector<ModuleView>& modules) {
    std::map<X10Address, ModuleView> old = std::move(modules_);
    modules_.clear();
    for (const ModuleView& module : modules)
        modules_[module.address] = module;
    if (!client_.isConnected())
        return;
    withdrawUnwanted();
    for (const auto& [address, module] : modules_) {
        auto previous = old.find(address);
        if (previous == old.end() || previous->second != module) {
            announce(module);
            publishState(module);
        }
    }
}

void MqttBridge::setRfTopics(std::set<std::string> configs, std::set<std::string> states) {
    rfConfigTopics_ = std::move(configs);
    rfStateTopics_ = std::move(states);
    if (client_.isConnected())
        withdrawUnwanted();
}

void MqttBridge::retain(const std::string& topic, const std::string& payload) {
    client_.publish(topic, payload, true);
    // A withdrawal lost while disconnected stays in the record, to be made at the next connect.
    bool changed = payload.empty() ? client_.isConnected() && record_.erase(topic) > 0
                                   : record_.insert(topic).second;
    if (changed && onRecordChanged)
        onRecordChanged();
}

void MqttBridge::moduleChanged(const ModuleView& module) {
    auto [it, added] = modules_.try_emplace(module.address, module);
    ModuleView before = it->second;
    bool described = added || before.type != module.type || before.name != module.name;
    it->second = module;
    if (!client_.isConnected())
        return;
    if (described) {
        // Config topics hold the address, so only this module's own can have gone.
        for (const std::string& topic : ConfigTopics(discovery_, before))
            if (!TopicSet(ConfigTopics(discovery_, module)).count(topic) && record_.count(topic))
                retain(topic, "");
        announce(module);
    }
    if (module.state == ModuleState::Unknown && before.state != ModuleState::Unknown)
        // Forgotten: the broker must not hand the old state to the next subscriber.
        retain(topics_.state(module.address), "");
    publishState(module);
}

void MqttBridge::heard(X10Address address, X10Function function) {
    client_.publish(topics_.event(address), EventPayload(function), false);
}

void MqttBridge::heardHouse(char house, X10Function function) {
    client_.publish(topics_.houseEvent(house), EventPayload(function), false);
}

void MqttBridge::statusLabelChanged(const std::string& text) {
    client_.publish(topics_.result(), text, false);
}

void MqttBridge::interfaceAnswered(bool answered) {
    if (answered == interfaceAnswers_)
        return;
    interfaceAnswers_ = answered;
    if (client_.isConnected())
        client_.publish(topics_.interface(), answered ? "online" : "offline", true);
}

void MqttBridge::connected() {
    saidDown_ = false;
    log_("MQTT: connected to " + where());
    client_.publish(topics_.status(), "online", true);
    client_.publish(topics_.interface(), interfaceAnswers_ ? "online" : "offline", true);
    announceAll();
    withdrawUnwanted();
}

void MqttBridge::disconnected(const std::string& reason) {
    if (saidDown_)
        return;
    saidDown_ = true;
    log_("MQTT: not connected to " + where() + ": " + reason + "; trying again in the background");
}

void MqttBridge::message(const std::string& topic, const std::string& payload, bool retained) {
    std::optional<X10Address> address = topics_.parseSet(topic);
    if (retained && (address || topic == topics_.command())) {
        // Kept by the broker from whenever, and given again at every connect: not a command.
        ignored_("MQTT: retained message on " + Shown(topic) + " ignored: commands are not kept");
    } else if (address) {
        set(*address, payload);
    } else if (topic == topics_.command()) {
        command(payload);
    } else if (topic == discovery_.prefix + "/status") {
        // Each start of the hub asks for everything again, and anyone may ask many times a
        // second: an announcement still on its way takes all such asks as one more.
        if (payload == "online" && !retained) {
            if (client_.undelivered() > 0)
                announceWanted_ = true;
            else
                announceAll();
        }
    } else if (IsOwnConfigTopic(discovery_, topic)) {
        configSeen(topic, payload);
    } else if (!payload.empty() && record_.count(topic) &&
               IsEarlierClientConfig(topics_, payload)) {
        // Left by this Domira under an earlier ClientId: the hub would show it twice.
        retain(topic, "");
        log_("MQTT: withdrew " + Shown(topic) + ", announced under an earlier ClientId");
    } else if (topic.compare(0, discovery_.prefix.size() + 1, discovery_.prefix + "/") != 0) {
        // Configs of other devices arrive through the same filters and are none of ours.
        ignored_("MQTT: message on unknown topic " + Shown(topic) + " ignored");
    }
}

void MqttBridge::set(X10Address address, const std::string& payload) {
    std::string what = "MQTT: set for " + address.text();
    auto it = modules_.find(address);
    if (it == modules_.end() || !it->second.configured()) {
        ignored_(what + " ignored: the module is not configured in [Modules]");
        return;
    }
    const ModuleView& module = it->second;
    SetParse parsed = ParseSetPayload(module.type, payload);
    if (!parsed.request) {
        ignored_(what + " ignored: " + parsed.reason);
        return;
    }
    std::vector<std::string> commands = CommandsFor(module, *parsed.request, scheme_);
    if (commands.empty()) {
        publishState(module); // already there: confirm it
        return;
    }
    for (const std::string& command : commands) {
        if (submit_(command)) {
            ignored_(what + " refused: " + command);
            return;
        }
    }
}

void MqttBridge::command(const std::string& payload) {
    if (payload.size() > MaxPayloadLength) {
        ignored_("MQTT: command ignored: the payload is too long (" +
                 std::to_string(payload.size()) + " bytes)");
        return;
    }
    if (submit_(payload))
        ignored_("MQTT: command refused: " + Shown(payload));
}

void MqttBridge::configSeen(const std::string& topic, const std::string& payload) {
    // Another Domira on the same ClientId announces what it has, which is not ours to withdraw.
    if (payload.empty() || !record_.count(topic) || wantedConfigTopics().count(topic))
        return;
    // Retained from a module or device that [Modules] no longer names: the hub forgets it.
    retain(topic, "");
    log_("MQTT: withdrew " + topic);
}

void MqttBridge::announce(const ModuleView& module) {
    for (const DiscoveryConfig& config : DiscoveryConfigs(discovery_, topics_, module))
        retain(config.topic, config.payload);
}

void MqttBridge::publishState(const ModuleView& module) {
    std::optional<std::string> payload = StatePayload(module);
    if (!payload)
        return;
    // Only a module of [Modules] keeps a retained state: one taken out leaves nothing behind.
    if (module.configured())
        retain(topics_.state(module.address), *payload);
    else
        client_.publish(topics_.state(module.address), *payload, false);
}

void MqttBridge::announceAll() {
    announceWanted_ = false;
    for (const auto& [address, module] : modules_) {
        announce(module);
        publishState(module);
    }
    if (onAnnounced)
        onAnnounced();
}

std::set<std::string> MqttBridge::wantedConfigTopics() const {
    std::set<std::string> topics = rfConfigTopics_;
    for (const auto& [address, module] : modules_)
        for (std::string& topic : ConfigTopics(discovery_, module))
            topics.insert(std::move(topic));
    return topics;
}

std::set<std::string> MqttBridge::wantedTopics() const {
    std::set<std::string> topics = wantedConfigTopics();
    topics.insert(rfStateTopics_.begin(), rfStateTopics_.end());
    for (const auto& [address, module] : modules_)
        if (module.configured())
            topics.insert(topics_.state(address));
    return topics;
}

void MqttBridge::withdrawUnwanted() {
    std::set<std::string> wanted = wantedTopics();
    std::vector<std::string> gone;
    for (const std::string& topic : record_)
        if (!wanted.count(topic))
            gone.push_back(topic);
    for (const std::string& topic : gone) {
        retain(topic, "");
        log_("MQTT: withdrew " + topic);
    }
}

std::string MqttBridge::where() const {
    return settings_.host + ":" + std::to_string(settings_.port);
}

} // namespace domira::mqtt
