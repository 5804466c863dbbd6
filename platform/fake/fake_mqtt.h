#pragma once

#include "platform/mqtt_client.h"

#include <string>
#include <vector>

namespace domira::fake {

// An MQTT client for unit tests: it records what is published and subscribed, and the test
// decides when the connection comes and goes and which messages arrive.
class FakeMqttClient : public MqttClient {
public:
    struct Message {
        std::string topic;
        std::string payload;
        bool retained = false;
        bool operator==(const Message&) const = default;
    };

    void configure(const MqttClientOptions& options) override { options_ = options; }
    void start() override { started_ = true; }
    void stop() override;
    bool isConnected() const override { return connected_; }
    bool publish(const std::string& topic, const std::string& payload, bool retained) override;
    void subscribe(const std::string& filter) override { subscriptions_.push_back(filter); }

    // --- the test's handles ---
    void connect();
    void disconnect(const std::string& reason = "connection lost");
    // Delivers a message as the broker would: only when connected and subscribed to.
    void inject(const std::string& topic, const std::string& payload, bool retained = false);
    // While held, what is published waits for the broker's acknowledgement until deliverAll().
    void holdDeliveries(bool on) { holding_ = on; }
    void deliverAll();
    size_t undelivered() const override { return undelivered_; }

    const MqttClientOptions& options() const { return options_; }
    bool started() const { return started_; }
    const std::vector<std::string>& subscriptions() const { return subscriptions_; }
    const std::vector<Message>& published() const { return published_; }
    // The last payload published to topic, or nothing.
    const Message* last(const std::string& topic) const;
    void clearPublished() { published_.clear(); }

private:
    MqttClientOptions options_;
    bool started_ = false;
    bool connected_ = false;
    bool holding_ = false;
    size_t undelivered_ = 0;
    std::vector<std::string> subscriptions_;
    std::vector<Message> published_;
};

} // namespace domira::fake
