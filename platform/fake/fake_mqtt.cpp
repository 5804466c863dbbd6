#include "platform/fake/fake_mqtt.h"

namespace domira::fake {

void FakeMqttClient::stop() {
    started_ = false;
    connected_ = false;
}

bool FakeMqttClient::publish(const std::string& topic, const std::string& payload, bool retained) {
    if (!connected_)
        return false;
    published_.push_back({topic, payload, retained});
    if (holding_)
        ++undelivered_;
    return true;
}

void FakeMqttClient::deliverAll() {
    bool any = undelivered_ > 0;
    undelivered_ = 0;
    if (any && onAllDelivered)
        onAllDelivered();
}

void FakeMqttClient::connect() {
    connected_ = true;
    if (onConnected)
        onConnected();
}

void FakeMqttClient::disconnect(const std::string& reason) {
    connected_ = false;
    if (onDisconnected)
        onDisconnected(reason);
}

void FakeMqttClient::inject(const std::string& topic, const std::string& payload, bool retained) {
    if (!connected_ || !onMessage)
        return;
    for (const std::string& filter : subscriptions_) {
        if (MqttTopicMatches(filter, topic)) {
            onMessage(topic, payload, retained);
            return;
        }
    }
}

const FakeMqttClient::Message* FakeMqttClient::last(const std::string& topic) const {
    for (auto it = published_.rbegin(); it != published_.rend(); ++it)
        if (it->topic == topic)
            return &*it;
    return nullptr;
}

} // namespace domira::fake
