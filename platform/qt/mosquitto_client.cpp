#include "platform/qt/mosquitto_client.h"

#include <QElapsedTimer>

#include <poll.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace domira {

namespace {

void InitLibraryOnce() {
    static const int init = mosquitto_lib_init();
    (void)init;
}

// The first line of the file, without its line end; nothing when the file cannot be read.
std::optional<std::string> ReadPassword(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (in.bad())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(rc);
}

} // namespace

MosquittoClient::MosquittoClient() {
    InitLibraryOnce();
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(mosq_, &MosquittoClient::connectCallback);
    mosquitto_message_callback_set(mosq_, &MosquittoClient::messageCallback);
    miscTimer_.setInterval(1000);
    QObject::connect(&miscTimer_, &QTimer::timeout, &context_, [this] { housekeeping(); });
    retryTimer_.setSingleShot(true);
    QObject::connect(&retryTimer_, &QTimer::timeout, &context_, [this] { attempt(); });
    connectTimer_.setSingleShot(true);
    QObject::connect(&connectTimer_, &QTimer::timeout, &context_,
                     [this] { lose("the broker did not accept the connection in time"); });
}

MosquittoClient::~MosquittoClient() {
    running_ = false;
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    dropSocket();
    mosquitto_destroy(mosq_);
}

void MosquittoClient::configure(const MqttClientOptions& options) {
    options_ = options;
}

void MosquittoClient::setRetryDelays(int firstMs, int maxMs) {
    firstRetryMs_ = std::max(1, firstMs);
    maxRetryMs_ = std::max(firstRetryMs_, maxMs);
    retryMs_ = firstRetryMs_;
}

void MosquittoClient::start() {
    if (running_)
        return;
    dropSocket(); // a DISCONNECT of an earlier stop may still be on its way
    running_ = true;
    prepared_ = false;
    retryMs_ = firstRetryMs_;
    attempt();
}

// What each connection of this start uses; an empty text when all is set, else why not.
std::string MosquittoClient::prepare() {
    std::string id = options_.clientId;
    mosquitto_reinitialise(mosq_, id.empty() ? nullptr : id.c_str(), true, this);
    mosquitto_connect_callback_set(mosq_, &MosquittoClient::connectCallback);
    mosquitto_message_callback_set(mosq_, &MosquittoClient::messageCallback);
    // Small messages go out at once rather than waiting for the peer's delayed acknowledgement.
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    if (!options_.user.empty()) {
        std::optional<std::string> password;
        if (!options_.passwordFile.empty()) {
            password = ReadPassword(options_.passwordFile);
            if (!password)
                return "cannot read the password file " + options_.passwordFile;
        }
        mosquitto_username_pw_set(mosq_, options_.user.c_str(),
                                  password ? password->c_str() : nullptr);
        if (password)
            std::fill(password->begin(), password->end(), '\0');
    }
    if (options_.will) {
        const MqttWill& will = *options_.will;
        mosquitto_will_set(mosq_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                           will.payload.data(), 1, will.retained);
    }
    if (options_.tls) {
        const char* caFile = options_.caFile.empty() ? nullptr : options_.caFile.c_str();
        int rc = mosquitto_tls_set(mosq_, caFile, caFile ? nullptr : "/etc/ssl/certs", nullptr,
                                   nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return "TLS set-up failed: " + ErrorText(rc);
    }
    return {};
}

void MosquittoClient::stop() {
    running_ = false;
    retryTimer_.stop();
    connectTimer_.stop();
    if (lookupId_ >= 0) {
        QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
    }
    bool wasConnected = connected_;
    connected_ = false;
    if (wasConnected) {
        // The DISCONNECT goes out after what is queued; the socket closes once it is written.
        int rc = mosquitto_disconnect(mosq_);
        check(rc);
        flushBeforeEnd();
    } else {
        dropSocket();
    }
}

// The program may end right after stop(): what is queued ("offline", the DISCONNECT) is written
// now, waiting for the socket in poll() and for at most a moment, never spinning.
void MosquittoClient::flushBeforeEnd() {
    constexpr int FlushMs = 500;
    QElapsedTimer spent;
    spent.start();
    while (mosquitto_want_write(mosq_) && spent.elapsed() < FlushMs) {
        int fd = mosquitto_socket(mosq_);
        if (fd < 0)
            return;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(FlushMs - spent.elapsed())) <= 0)
            return;
        if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS)
            return;
    }
}

void MosquittoClient::attempt() {
    if (!running_)
        return;
    // A password file or CA file that is missing now may be there at the next attempt.
    if (!prepared_) {
        if (std::string problem = prepare(); !problem.empty()) {
            retryLater(problem);
            return;
        }
        prepared_ = true;
    }
    QHostAddress numeric;
    if (numeric.setAddress(QString::fromStdString(options_.host))) {
        connectTo(options_.host);
        return;
    }
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(options_.host), &context_,
                                      [this](const QHostInfo& info) { hostFound(info); });
}

void MosquittoClient::hostFound(const QHostInfo& info) {
    lookupId_ = -1;
    if (!running_)
        return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        retryLater("cannot find the host " + options_.host + ": " +
                   info.errorString().toStdString());
        return;
    }
    // TLS checks the certificate against the name, so libmosquitto needs the name itself; the
    // lookup just made answers its own from the resolver's cache.
    if (options_.tls) {
        connectTo(options_.host);
        return;
    }
    // A name may stand for several addresses (localhost for ::1 and 127.0.0.1) of which the broker
    // listens on some: each attempt takes the next.
    const QList<QHostAddress> addresses = info.addresses();
    const QHostAddress& address = addresses[failedAttempts_ % addresses.size()];
    connectTo(address.toString().toStdString());
}

void MosquittoClient::connectTo(const std::string& address) {
    refusal_.clear();
    int rc = mosquitto_connect_bind_async(mosq_, address.c_str(), options_.port,
                                          options_.keepAliveSeconds, nullptr);
    int fd = mosquitto_socket(mosq_);
    if (rc != MOSQ_ERR_SUCCESS || fd < 0) {
        dropSocket();
        retryLater("cannot connect to " + options_.host + ":" + std::to_string(options_.port) +
                   ": " + ErrorText(rc));
        return;
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, &context_,
                     [this] { readable(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, &context_,
                     [this] { writable(); });
    miscTimer_.start();
    connectTimer_.start(connectTimeoutMs_);
    updateWriteNotifier();
}

void MosquittoClient::readable() {
    check(mosquitto_loop_read(mosq_, 1));
}

void MosquittoClient::writable() {
    // A TLS handshake in progress advances on the read side of libmosquitto.
    if (options_.tls && !connected_) {
        int rc = mosquitto_loop_read(mosq_, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            check(rc);
            return;
        }
    }
    check(mosquitto_loop_write(mosq_, 1));
}

void MosquittoClient::housekeeping() {
    check(mosquitto_loop_misc(mosq_));
}

void MosquittoClient::check(int rc) {
    if (!readNotifier_)
        return;
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq_) >= 0) {
        updateWriteNotifier();
        return;
    }
    if (!running_) {
        dropSocket();
        return;
    }
    if (!refusal_.empty())
        lose("the broker refused the connection: " + refusal_);
    else if (rc == MOSQ_ERR_SUCCESS)
        lose("the broker closed the connection");
    else
        lose(ErrorText(rc));
}

void MosquittoClient::updateWriteNotifier() {
    if (writeNotifier_)
        writeNotifier_->setEnabled(mosquitto_want_write(mosq_));
}

void MosquittoClient::lose(const std::string& reason) {
    connected_ = false;
    dropSocket();
    if (running_)
        retryLater(reason);
}

void MosquittoClient::dropSocket() {
    miscTimer_.stop();
    connectTimer_.stop();
    // A notifier may be the one whose signal is running: disable it now, delete it later.
    for (auto* notifier : {&readNotifier_, &writeNotifier_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
}

void MosquittoClient::retryLater(const std::string& reason) {
    ++failedAttempts_;
    retryTimer_.start(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, maxRetryMs_);
    if (onDisconnected)
        onDisconnected(reason);
}

bool MosquittoClient::publish(const std::string& topic, const std::string& payload, bool retained) {
    if (!connected_)
        return false;
    int rc = mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                               payload.data(), 1, retained);
    if (rc == MOSQ_ERR_SUCCESS) {
        updateWriteNotifier();
        return true;
    }
    if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO) {
        // Not from inside a caller's loop: end the connection on the next dispatch.
        QTimer::singleShot(0, &context_, [this] { check(MOSQ_ERR_CONN_LOST); });
    }
    return false;
}

void MosquittoClient::subscribe(const std::string& filter) {
    if (std::find(subscriptions_.begin(), subscriptions_.end(), filter) != subscriptions_.end())
        return;
    subscriptions_.push_back(filter);
    if (connected_) {
        mosquitto_subscribe(mosq_, nullptr, filter.c_str(), 1);
        updateWriteNotifier();
    }
}

void MosquittoClient::connectCallback(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MosquittoClient*>(self);
    if (rc != 0) {
        client->refusal_ = mosquitto_connack_string(rc);
        return;
    }
    client->connected_ = true;
    client->connectTimer_.stop();
    client->retryMs_ = client->firstRetryMs_;
    client->failedAttempts_ = 0;
    for (const std::string& filter : client->subscriptions_)
        mosquitto_subscribe(client->mosq_, nullptr, filter.c_str(), 1);
    // Right after this callback libmosquitto sends again what the broker had not acknowledged
    // before the connection went; what the program publishes for the new connection must follow
    // it, or a state from before the outage would be the one retained.
    QTimer::singleShot(0, &client->context_, [client] {
        if (client->connected_ && client->onConnected)
            client->onConnected();
    });
}

void MosquittoClient::messageCallback(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MosquittoClient*>(self);
    if (!client->onMessage || !message->topic)
        return;
    std::string payload;
    if (message->payload && message->payloadlen > 0)
        payload.assign(static_cast<const char*>(message->payload),
                       static_cast<size_t>(message->payloadlen));
    client->onMessage(message->topic, payload);
}

} // namespace domira
