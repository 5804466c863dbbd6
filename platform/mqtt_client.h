#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace domira {

// What the broker publishes for us when the connection ends without a clean disconnect.
struct MqttWill {
    std::string topic;
    std::string payload;
    bool retained = true;
};

struct MqttClientOptions {
    std::string host;
    int port = 1883;
    std::string user;         // empty: no user name and no password are sent
    std::string passwordFile; // read by start(); the first line is the password
    bool tls = false;
    std::string caFile; // with TLS; empty: the system's certificate store
    std::string clientId;
    std::optional<MqttWill> will;
    int keepAliveSeconds = 30;
};

// An MQTT client on the program's one thread. It connects in the background and keeps
// reconnecting after a failed attempt or a lost connection until stop(), so no call blocks.
// Subscriptions are remembered and made again on every connect.
class MqttClient {
public:
    virtual ~MqttClient() = default;

    // Takes effect at the next start().
    virtual void configure(const MqttClientOptions& options) = 0;
    virtual void start() = 0;
    // A clean disconnect (the broker drops the will); no reconnect follows.
    virtual void stop() = 0;
    virtual bool isConnected() const = 0;

    // Queues a message while connected and returns true; returns false and drops it otherwise.
    virtual bool publish(const std::string& topic, const std::string& payload, bool retained) = 0;
    virtual void subscribe(const std::string& filter) = 0;

    std::function<void()> onConnected;
    // A connection ended or an attempt failed; the next attempt is already scheduled.
    std::function<void(const std::string& reason)> onDisconnected;
    // retained: the broker kept it from before, rather than passing on what a client sent now.
    std::function<void(const std::string& topic, const std::string& payload, bool retained)>
        onMessage;
    // Everything published has been acknowledged by the broker (see undelivered()).
    std::function<void()> onAllDelivered;
    // How many messages published on this connection the broker has not acknowledged yet.
    virtual size_t undelivered() const { return 0; }
};

// Whether a topic matches a subscription filter with the wildcards "+" and "#".
bool MqttTopicMatches(const std::string& filter, const std::string& topic);

} // namespace domira
