#pragma once

#include "platform/http_server.h"
#include "platform/mqtt_client.h"

#include <memory>
#include <string>
#include <vector>

namespace domira {

// The MQTT client the program is given: the MQTT module's, made at the first start(). Until then
// it is not connected and remembers what it is told; when the module cannot be loaded, start()
// says why through onDisconnected, once, and tries nothing more.
class OnDemandMqttClient : public MqttClient {
public:
    OnDemandMqttClient();
    ~OnDemandMqttClient() override;

    void configure(const MqttClientOptions& options) override;
    void start() override;
    void stop() override;
    bool isConnected() const override;
    bool publish(const std::string& topic, const std::string& payload, bool retained) override;
    void subscribe(const std::string& filter) override;
    size_t undelivered() const override;

private:
    bool load();

    std::unique_ptr<MqttClient> client_;
    MqttClientOptions options_;
    bool configured_ = false;
    std::vector<std::string> filters_;
    bool failed_ = false;
};

// The HTTP server the program is given: the web module's, made at the first start().
class OnDemandHttpServer : public HttpServer {
public:
    OnDemandHttpServer();
    ~OnDemandHttpServer() override;

    std::string start(const HttpServerOptions& options) override;
    void stop() override;
    bool send(StreamId stream, const std::string& text) override;
    void close(StreamId stream) override;

private:
    std::unique_ptr<HttpServer> server_;
};

} // namespace domira
