/*
 * Forwards calls to a back end made on the first start() and passes its events out through the
 * wrapper's own callbacks. The object is kept once made, so a stop() and a new start() reuse it.
 * Before that, the MQTT side stores options and filters for load() to replay, while the HTTP side
 * has nothing to act on. A failed load reaches the MQTT user through a callback, the HTTP user as
 * the text start() returns.
 */
#include "platform/qt/modules/on_demand.h"

#include "platform/qt/modules/back_end_module.h"

namespace domira {

OnDemandMqttClient::OnDemandMqttClient() = default;
OnDemandMqttClient::~OnDemandMqttClient() = default;

bool OnDemandMqttClient::load() {
    if (client_)
        return true;
    auto module = backend::Load<backend::MakeMqttClient>(backend::MqttModule);
    if (!module.make) {
        // failed_ mutes only the repeated report: a later start() asks Load again and gets the
        // remembered failure.
        if (!failed_ && onDisconnected)
            onDisconnected("MQTT support is not installed: " + module.problem);
        failed_ = true;
        return false;
    }
    client_.reset(module.make());
    // Each handler is looked up when the event comes, so it may be set or replaced after loading.
    client_->onConnected = [this] {
        if (onConnected)
            onConnected();
    };
    client_->onDisconnected = [this](const std::string& reason) {
        if (onDisconnected)
            onDisconnected(reason);
    };
    client_->onMessage = [this](const std::string& topic, const std::string& payload,
                                bool retained) {
        if (onMessage)
            onMessage(topic, payload, retained);
    };
    client_->onAllDelivered = [this] {
        if (onAllDelivered)
            onAllDelivered();
    };
    // Without an earlier configure(), the new client keeps its own defaults.
    if (configured_)
        client_->configure(options_);
    for (const std::string& filter : filters_)
        client_->subscribe(filter);
    // The client keeps the filters from here on; one stored twice before loading was passed on
    // twice, and MosquittoClient ignores the second.
    filters_.clear();
    return true;
}

void OnDemandMqttClient::configure(const MqttClientOptions& options) {
    if (client_) {
        client_->configure(options);
        return;
    }
    options_ = options;
    configured_ = true;
}

void OnDemandMqttClient::start() {
    if (load())
        client_->start();
}

void OnDemandMqttClient::stop() {
    if (client_)
        client_->stop();
}

bool OnDemandMqttClient::isConnected() const {
    return client_ && client_->isConnected();
}

bool OnDemandMqttClient::publish(const std::string& topic, const std::string& payload,
                                 bool retained) {
    // Unlike a filter, a message published before loading is not kept: the caller gets false.
    return client_ && client_->publish(topic, payload, retained);
}

void OnDemandMqttClient::subscribe(const std::string& filter) {
    if (client_)
        client_->subscribe(filter);
    else
        filters_.push_back(filter);
}

size_t OnDemandMqttClient::undelivered() const {
    return client_ ? client_->undelivered() : 0;
}

OnDemandHttpServer::OnDemandHttpServer() = default;
OnDemandHttpServer::~OnDemandHttpServer() = default;

std::string OnDemandHttpServer::start(const HttpServerOptions& options) {
    // Loading and wiring happen once; a failed load leaves server_ null, so the next start() comes
    // through here again.
    if (!server_) {
        auto module = backend::Load<backend::MakeHttpServer>(backend::WebModule);
        if (!module.make)
            return "web support is not installed: " + module.problem;
        server_.reset(module.make());
        server_->onRequest = [this](const HttpRequest& request, StreamId stream, Reply reply) {
            if (onRequest)
                onRequest(request, stream, std::move(reply));
        };
        server_->onStreamClosed = [this](StreamId stream) {
            if (onStreamClosed)
                onStreamClosed(stream);
        };
        server_->onRefusal = [this](const std::string& line) {
            if (onRefusal)
                onRefusal(line);
        };
    }
    return server_->start(options);
}

void OnDemandHttpServer::stop() {
    if (server_)
        server_->stop();
}

bool OnDemandHttpServer::send(StreamId stream, const std::string& text) {
    return server_ && server_->send(stream, text);
}

void OnDemandHttpServer::close(StreamId stream) {
    if (server_)
        server_->close(stream);
}

} // namespace domira
