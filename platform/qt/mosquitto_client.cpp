#include "platform/qt/mosquitto_client.h"
#include "platform/small_file.h"

#include <QElapsedTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace domira {

namespace {

void InitLibraryOnce() {
    static const int init = mosquitto_lib_init();
    (void)init;
}

// A password or a CA certificate is a small file: read as the settings file is, never waiting
// (a FIFO, a device, a folder are refused) and never more than a bound, each time it is used.
constexpr size_t PasswordFileLimit = 4096;
constexpr size_t CaFileLimit = 1024 * 1024; // a bundle of every CA the system trusts fits

// Why the file cannot serve as `what`; empty when it can, with its text in `text`.
std::string CheckSmallFile(const std::string& path, size_t limit, const std::string& what,
                           std::string* text = nullptr) {
    BoundedRead read = ReadBoundedFile(path, limit);
    if (read.status == BoundedRead::Status::Missing)
        return "cannot read the " + what + " " + path + ": it does not exist";
    if (read.status == BoundedRead::Status::Refused)
        return "cannot read the " + what + " " + path + ": " + read.problem;
    if (text)
        *text = std::move(read.text);
    std::fill(read.text.begin(), read.text.end(), '\0');
    return {};
}

// The first line of the password file, without its line end.
std::string ReadPassword(const std::string& path, std::string& password) {
    std::string text;
    std::string problem = CheckSmallFile(path, PasswordFileLimit, "password file", &text);
    if (!problem.empty())
        return problem;
    password = text.substr(0, text.find('\n'));
    std::fill(text.begin(), text.end(), '\0');
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return {};
}

std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(rc);
}

// The reason's last part: OpenSSL's "error:0A000086:SSL routines::certificate verify failed".
std::string Cause(const std::string& logged) {
    size_t colon = logged.rfind(':');
    std::string cause = colon == std::string::npos ? logged : logged.substr(colon + 1);
    while (!cause.empty() && cause.front() == ' ')
        cause.erase(0, 1);
    return cause;
}

// Why a socket whose connect is in progress or just done has no connection; empty while it has
// one or may still get it. With TLS libmosquitto writes its first handshake bytes at once and
// takes the connect's error itself, so a socket that is closed says it too.
std::string NoConnection(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return std::strerror(errno);
    if (error != 0)
        return std::strerror(error);
    tcp_info info{};
    length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
        info.tcpi_state == TCP_CLOSE)
        return "Connection refused or reset";
    return {};
}

} // namespace

MosquittoClient::MosquittoClient() {
    InitLibraryOnce();
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(mosq_, &MosquittoClient::connectCallback);
    mosquitto_message_callback_set(mosq_, &MosquittoClient::messageCallback);
    mosquitto_log_callback_set(mosq_, &MosquittoClient::logCallback);
    mosquitto_publish_callback_set(mosq_, &MosquittoClient::publishCallback);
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
    ending_ = false;
    lastMid_ = ackedMid_ = -1;
    retryMs_ = firstRetryMs_;
    attempt();
}

// What each connection of this start uses; an empty text when all is set, else why not.
std::string MosquittoClient::prepare() {
    std::string id = options_.clientId;
    mosquitto_reinitialise(mosq_, id.empty() ? nullptr : id.c_str(), true, this);
    mosquitto_connect_callback_set(mosq_, &MosquittoClient::connectCallback);
    mosquitto_message_callback_set(mosq_, &MosquittoClient::messageCallback);
    mosquitto_log_callback_set(mosq_, &MosquittoClient::logCallback);
    mosquitto_publish_callback_set(mosq_, &MosquittoClient::publishCallback);
    // Small messages go out at once rather than waiting for the peer's delayed acknowledgement.
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    if (!options_.user.empty()) {
        std::optional<std::string> password;
        if (!options_.passwordFile.empty()) {
            password.emplace();
            if (std::string problem = ReadPassword(options_.passwordFile, *password);
                !problem.empty())
                return problem;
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
        // libmosquitto reads it itself, blocking and whole: it must be a small file first.
        if (!options_.caFile.empty())
            if (std::string problem = CheckSmallFile(options_.caFile, CaFileLimit, "CA file");
                !problem.empty())
                return problem;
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
    if (!wasConnected) {
        dropSocket();
        return;
    }
    // The last message published (the program's "offline") must be the last word the broker
    // keeps: a DISCONNECT before it is through would leave what comes before it undelivered and
    // it lost. Once it is acknowledged, everything before it is; if that takes too long, the
    // socket closes without a DISCONNECT and the broker publishes the will instead.
    if (lastMid_ >= 0 && !deliverBeforeEnd()) {
        if (int fd = mosquitto_socket(mosq_); fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        dropSocket();
        return;
    }
    check(mosquitto_disconnect(mosq_));
    flushBeforeEnd();
}

// Drives libmosquitto directly, waiting in poll() and never spinning, until the broker has
// acknowledged the last message published; false when the time or the connection runs out.
bool MosquittoClient::deliverBeforeEnd() {
    constexpr int DeliverMs = 3000;
    ending_ = true;
    QElapsedTimer spent;
    spent.start();
    while (ackedMid_ != lastMid_ && spent.elapsed() < DeliverMs) {
        int fd = mosquitto_socket(mosq_);
        if (fd < 0)
            return false;
        pollfd p{fd, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0};
        int left = static_cast<int>(DeliverMs - spent.elapsed());
        if (::poll(&p, 1, std::max(left, 0)) < 0 && errno != EINTR)
            return false;
        if ((p.revents & (POLLIN | POLLERR | POLLHUP)) &&
            mosquitto_loop_read(mosq_, 1) != MOSQ_ERR_SUCCESS)
            return false;
        if ((p.revents & POLLOUT) && mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS)
            return false;
        if (mosquitto_loop_misc(mosq_) != MOSQ_ERR_SUCCESS)
            return false;
    }
    return ackedMid_ == lastMid_;
}

// The program may end right after stop(): the DISCONNECT is written now, waiting for the socket
// in poll() and for at most a moment, never spinning.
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
    libraryError_.clear();
    int rc = mosquitto_connect_bind_async(mosq_, address.c_str(), options_.port,
                                          options_.keepAliveSeconds, nullptr);
    int fd = mosquitto_socket(mosq_);
    if (rc != MOSQ_ERR_SUCCESS || fd < 0) {
        dropSocket();
        retryLater("cannot connect to " + options_.host + ":" + std::to_string(options_.port) +
                   ": " + describe(rc));
        return;
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, &context_,
                     [this] { readable(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, &context_,
                     [this] { writable(); });
    // The library's housekeeping is the keep-alive: a ping once the connection has been quiet
    // for the keep-alive time, and the end of a connection whose ping went unanswered. A look at
    // a quarter of that time sends the ping well before the broker's limit of one and a half,
    // and wakes an idle program a few times a minute rather than every second.
    miscTimer_.start(std::max(1000, options_.keepAliveSeconds * 1000 / 4));
    connectTimer_.start(connectTimeoutMs_);
    updateWriteNotifier();
}

void MosquittoClient::readable() {
    if (!connectDone())
        return;
    check(mosquitto_loop_read(mosq_, 1));
}

// A connect that failed (nobody listens) ends the attempt here: TLS would otherwise go on
// trying its handshake on the dead socket until the time-out.
bool MosquittoClient::connectDone() {
    if (connected_)
        return true;
    std::string why = NoConnection(mosquitto_socket(mosq_));
    if (why.empty())
        return true;
    lose("cannot connect to " + options_.host + ":" + std::to_string(options_.port) + ": " + why);
    return false;
}

void MosquittoClient::writable() {
    if (!connectDone())
        return;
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
        lose(describe(rc));
}

// libmosquitto's own words for TLS errors and the like say nothing of the cause; its log does.
std::string MosquittoClient::describe(int rc) const {
    std::string text = ErrorText(rc);
    if ((rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_UNKNOWN) && !libraryError_.empty()) {
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        text += ": " + Cause(libraryError_);
    }
    return text;
}

void MosquittoClient::updateWriteNotifier() {
    if (writeNotifier_)
        writeNotifier_->setEnabled(mosquitto_want_write(mosq_));
}

void MosquittoClient::lose(const std::string& reason) {
    bool wasConnected = connected_;
    connected_ = false;
    dropSocket();
    if (!running_)
        return;
    if (!wasConnected || connectedFor_.elapsed() >= StableConnectionMs) {
        shortConnections_ = 0;
        retryLater(reason);
        return;
    }
    // Taken away soon after it was made, as a broker does when another client connects with the
    // same id: the back-off goes on growing, so the two do not take turns many times a second.
    retryMs_ = std::max(retryMs_, retryBeforeConnect_);
    if (++shortConnections_ < ShortConnectionsToTell) {
        retryLater(reason);
        return;
    }
    retryLater(reason + "; the broker keeps closing the connection soon after it is made (" +
               std::to_string(shortConnections_) +
               " times running): is another client connected with the ClientId " +
               (options_.clientId.empty() ? std::string("(none)") : options_.clientId) + "?");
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
    int mid = -1;
    int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                               payload.data(), 1, retained);
    if (rc == MOSQ_ERR_SUCCESS) {
        lastMid_ = mid;
        ++undelivered_;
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
    client->connectedFor_.start();
    // What an earlier connection left unacknowledged is sent again, but counts no more: a count
    // that cannot come down would hold back what waits for it.
    client->undelivered_ = 0;
    client->retryBeforeConnect_ = client->retryMs_;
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

void MosquittoClient::publishCallback(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MosquittoClient*>(self);
    client->ackedMid_ = mid;
    if (client->undelivered_ == 0 || --client->undelivered_ > 0)
        return;
    // Not from inside libmosquitto's read: what the program publishes then goes out as usual.
    QTimer::singleShot(0, &client->context_, [client] {
        if (client->undelivered_ == 0 && client->connected_ && client->onAllDelivered)
            client->onAllDelivered();
    });
}

// libmosquitto says why TLS failed only in its log.
void MosquittoClient::logCallback(mosquitto*, void* self, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) && text)
        static_cast<MosquittoClient*>(self)->libraryError_ = text;
}

void MosquittoClient::messageCallback(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MosquittoClient*>(self);
    if (!client->onMessage || !message->topic || client->ending_)
        return;
    std::string payload;
    if (message->payload && message->payloadlen > 0)
        payload.assign(static_cast<const char*>(message->payload),
                       static_cast<size_t>(message->payloadlen));
    client->onMessage(message->topic, payload, message->retain);
}

} // namespace domira
