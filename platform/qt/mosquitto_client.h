#pragma once

#include "platform/mqtt_client.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QHostInfo;
class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;

namespace domira {

// The MQTT client on libmosquitto, driven by the Qt event loop of the calling thread: socket
// notifiers (the write one only while libmosquitto has bytes to send), its housekeeping on a
// timer, a host lookup and a connect that never block, and reconnects after a back-off that
// doubles from 1 s to 30 s. As the notifiers are ordinary events, traffic also flows while a
// reply wait dispatches events.
class MosquittoClient : public MqttClient {
public:
    MosquittoClient();
    // Closes the socket without a DISCONNECT, so the broker publishes the will: call stop() first
    // for a clean end.
    ~MosquittoClient() override;
    MosquittoClient(const MosquittoClient&) = delete;
    MosquittoClient& operator=(const MosquittoClient&) = delete;

    void configure(const MqttClientOptions& options) override;
    void start() override;
    void stop() override;
    bool isConnected() const override { return connected_; }
    size_t undelivered() const override { return undelivered_; }
    bool publish(const std::string& topic, const std::string& payload, bool retained) override;
    void subscribe(const std::string& filter) override;

    // Back-off of the reconnects, and how long an attempt may take to be accepted.
    void setRetryDelays(int firstMs, int maxMs);
    void setConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
    // The wait before the attempt after the next failure: for the tests.
    int nextRetryMs() const { return retryMs_; }

private:
    static void connectCallback(mosquitto*, void* self, int rc);
    static void messageCallback(mosquitto*, void* self, const mosquitto_message* message);
    static void logCallback(mosquitto*, void* self, int level, const char* text);
    static void publishCallback(mosquitto*, void* self, int mid);
    bool deliverBeforeEnd();
    bool connectDone();
    std::string describe(int rc) const;

    std::string prepare();
    void attempt();
    void hostFound(const QHostInfo& info);
    void connectTo(const std::string& address);
    void readable();
    void writable();
    void housekeeping();
    // After every call into libmosquitto: a failed rc or a closed socket ends the connection.
    void check(int rc);
    void updateWriteNotifier();
    void flushBeforeEnd();
    void lose(const std::string& reason);
    void dropSocket();
    void retryLater(const std::string& reason);

    MqttClientOptions options_;
    mosquitto* mosq_ = nullptr;
    QObject context_; // ends host lookups with the client
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer miscTimer_;
    QTimer retryTimer_;
    QTimer connectTimer_;
    int lookupId_ = -1;
    std::string refusal_;      // the broker's answer to a refused connect
    std::string libraryError_; // what libmosquitto last logged as an error
    int lastMid_ = -1;         // of the last message published
    int ackedMid_ = -1;        // of the last one the broker acknowledged
    size_t undelivered_ = 0;
    bool ending_ = false; // stop() delivers what is queued: messages in are not handled
    std::vector<std::string> subscriptions_;
    bool running_ = false;
    bool prepared_ = false; // credentials, will and TLS are set for this start
    bool connected_ = false;
    int firstRetryMs_ = 1000;
    int maxRetryMs_ = 30000;
    int retryMs_ = 1000;
    int failedAttempts_ = 0; // since the last connect
    int connectTimeoutMs_ = 10000;
    // A connection that ends sooner than this was taken away, not lost.
    static constexpr int StableConnectionMs = 10000;
    static constexpr int ShortConnectionsToTell = 3;
    QElapsedTimer connectedFor_;
    int retryBeforeConnect_ = 0; // the back-off the connect reset
    int shortConnections_ = 0;   // in a row
};

} // namespace domira
