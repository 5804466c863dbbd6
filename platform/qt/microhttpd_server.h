#pragma once

#include "platform/http_server.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

struct MHD_Daemon;
struct MHD_Connection;

namespace domira {

// The HTTP server on libmicrohttpd, driven by the Qt event loop on the one thread: the
// library's epoll descriptor sits on a socket notifier and its next time-out on a timer, so it
// runs only when a client does something. An answer that comes later (and an event stream
// with nothing to send) suspends its connection until there is something to write. A request
// must arrive whole within requestSeconds, however slowly it trickles in.
class MicrohttpdServer : public HttpServer {
public:
    MicrohttpdServer();
    ~MicrohttpdServer() override;

    std::string start(const HttpServerOptions& options) override;
    void stop() override;
    bool send(StreamId stream, const std::string& text) override;
    void close(StreamId stream) override;

    struct Exchange;
    struct Stream;
    // A connection, for the deadline of the request it is reading.
    struct Connection {
        std::string peer;
        std::optional<std::chrono::steady_clock::time_point> deadline;
        int seconds = 0; // what the deadline allowed, for the log line
    };

private:
    friend struct MhdCallbacks;

    int access(MHD_Connection* connection, const char* url, const char* method,
               const char* uploadData, size_t* uploadDataSize, void** context);
    int respond(MHD_Connection* connection, Exchange& exchange);
    void completed(MHD_Connection* connection, Exchange* exchange, bool timedOut);
    void setDeadline(MHD_Connection* connection, int seconds);
    void cutOverdue();
    void armDeadline();
    unsigned connectionCount() const;
    void run();
    void runSoon();
    void refuse(const std::string& line);
    void debugLine(const std::string& line);

    HttpServerOptions options_;
    MHD_Daemon* daemon_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
    QTimer deadlineTimer_; // runs only while a connection is reading a request
    std::map<MHD_Connection*, Connection> connections_;
    bool starting_ = false;
    std::string startMessage_; // what the library said while it failed to start
    std::chrono::steady_clock::time_point debugWindow_{};
    int debugLines_ = 0;
    StreamId nextId_ = 1;
    std::map<StreamId, Exchange*> exchanges_; // requests handed over and not yet answered
    std::map<StreamId, Stream*> streams_;
    bool resumed_ = false; // a connection was resumed since the last run
};

} // namespace domira
