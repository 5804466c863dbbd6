#include "platform/qt/microhttpd_server.h"

#include "platform/qt/journal.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace domira {

// One request from its first header to its answer.
struct MicrohttpdServer::Exchange {
    StreamId id = 0;
    MHD_Connection* connection = nullptr;
    HttpRequest request;
    bool tooLarge = false;
    size_t discarded = 0; // body bytes past the limit, read only to answer 413 after them
    bool handedOver = false;
    bool suspended = false;
    std::optional<HttpResponse> answer;
};

// An event stream: what is still to be written, and whether its connection waits for more.
struct MicrohttpdServer::Stream {
    MicrohttpdServer* server = nullptr;
    StreamId id = 0;
    MHD_Connection* connection = nullptr;
    std::string pending;
    bool suspended = false;
    bool closing = false;
};

namespace {

// TLS 1.2 and 1.3 only, with authenticated ciphers and forward secrecy.
constexpr const char* TlsPriorities =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-CIPHER-ALL:+AES-256-GCM:+AES-128-GCM:"
    "+CHACHA20-POLY1305:-MAC-ALL:+AEAD:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA";

// A body past the limit is read to its end to answer 413, up to this much; beyond, the
// connection is just closed.
constexpr size_t MaxDiscardedBytes = 1 << 20;

std::string PeerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return "?";
    char text[INET6_ADDRSTRLEN] = "?";
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    return text;
}

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& headers = *static_cast<std::map<std::string, std::string>*>(cls);
    std::string name = key ? key : "";
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string& slot = headers[name];
    // Repeated headers join as the protocol allows; a later Cookie or Origin cannot hide one.
    slot += (slot.empty() ? "" : ", ") + std::string(value ? value : "");
    return MHD_YES;
}

// The library's own words for a refusal, without the page it sends along:
// "Error processing request (HTTP response code is 431 ('<html><head><title>Request too big…"
// becomes "refused a request: 431 Request too big".
std::string Readable(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    const std::string marker = "HTTP response code is ";
    size_t code = line.find(marker);
    size_t title = line.find("<title>");
    size_t end = line.find("</title>");
    if (code == std::string::npos || title == std::string::npos || end < title)
        return line;
    return "refused a request: " + line.substr(code + marker.size(), 3) + " " +
           line.substr(title + 7, end - title - 7);
}

bool IsDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trimmed(const std::string& text) {
    size_t from = text.find_first_not_of(" \t");
    size_t to = text.find_last_not_of(" \t");
    return from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
}

// Why the request's framing is refused, by its headers (repeated ones joined by ", "): a body
// whose end two parts of the chain could see in different places is never read.
std::optional<std::pair<int, std::string>> FramingProblem(const HttpRequest& request) {
    std::string length = request.header("content-length");
    std::string coding = request.header("transfer-encoding");
    if (!coding.empty() && request.headers.count("content-length"))
        return std::pair{400, "both Content-Length and Transfer-Encoding"};
    if (!coding.empty()) {
        std::string lower = Trimmed(coding);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (lower != "chunked")
            return std::pair{501, "a Transfer-Encoding other than chunked"};
    }
    for (size_t at = 0, comma; at <= length.size(); at = comma + 1) {
        comma = length.find(',', at);
        if (comma == std::string::npos)
            comma = length.size();
        if (Trimmed(length.substr(at, comma - at)) != Trimmed(length.substr(0, length.find(','))))
            return std::pair{400, "Content-Length given twice with different values"};
    }
    return std::nullopt;
}

MHD_Response* MakeResponse(const HttpResponse& answer) {
    MHD_Response* r = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    for (const auto& [name, value] : answer.headers)
        MHD_add_response_header(r, name.c_str(), value.c_str());
    return r;
}

} // namespace

struct MhdCallbacks {
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char* uploadData,
                             size_t* uploadDataSize, void** context) {
        auto* server = static_cast<MicrohttpdServer*>(cls);
        return server->access(connection, url, method, uploadData, uploadDataSize, context)
                   ? MHD_YES
                   : MHD_NO;
    }

    static void completed(void* cls, MHD_Connection* connection, void** context,
                          MHD_RequestTerminationCode reason) {
        auto* exchange = static_cast<MicrohttpdServer::Exchange*>(*context);
        *context = nullptr;
        static_cast<MicrohttpdServer*>(cls)->completed(
            connection, exchange, reason == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED);
    }

    static void connection(void* cls, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode event) {
        auto* server = static_cast<MicrohttpdServer*>(cls);
        if (event == MHD_CONNECTION_NOTIFY_STARTED) {
            server->connections_[connection].peer = PeerOf(connection);
            server->setDeadline(connection, server->options_.requestSeconds);
            return;
        }
        server->connections_.erase(connection);
    }

    static void log(void* cls, const char* format, va_list args) {
        auto* server = static_cast<MicrohttpdServer*>(cls);
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        std::string line = Readable(text);
        if (server->starting_ && server->startMessage_.empty())
            server->startMessage_ = line;
        if (line.rfind("refused a request: ", 0) == 0) {
            server->refuse(line);
            return;
        }
        // The library's own account (an answer the client did not wait for): for debugging,
        // no part of the refusals' few lines a minute, and a few a minute of its own.
        server->debugLine(line);
    }

    static ssize_t read(void* cls, uint64_t, char* buf, size_t max) {
        auto* stream = static_cast<MicrohttpdServer::Stream*>(cls);
        if (stream->pending.empty()) {
            if (stream->closing)
                return MHD_CONTENT_READER_END_OF_STREAM;
            // Nothing to write: the connection sleeps until send() or close() wakes it.
            MHD_suspend_connection(stream->connection);
            stream->suspended = true;
            return 0;
        }
        size_t n = std::min(max, stream->pending.size());
        std::memcpy(buf, stream->pending.data(), n);
        stream->pending.erase(0, n);
        return static_cast<ssize_t>(n);
    }

    static void freed(void* cls) {
        auto* stream = static_cast<MicrohttpdServer::Stream*>(cls);
        MicrohttpdServer* server = stream->server;
        HttpServer::StreamId id = stream->id;
        bool byUs = stream->closing;
        server->streams_.erase(id);
        delete stream;
        if (!byUs && server->onStreamClosed)
            server->onStreamClosed(id);
    }
};

MicrohttpdServer::MicrohttpdServer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { run(); });
    deadlineTimer_.setSingleShot(true);
    QObject::connect(&deadlineTimer_, &QTimer::timeout, [this] { cutOverdue(); });
}

MicrohttpdServer::~MicrohttpdServer() {
    stop();
}

std::string MicrohttpdServer::start(const HttpServerOptions& options) {
    stop();
    options_ = options;
    sockaddr_storage address{};
    bool v6 = options.host.find(':') != std::string::npos;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(options.port));
        if (inet_pton(AF_INET6, options.host.c_str(), &a->sin6_addr) != 1)
            return "not an IPv6 address";
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(options.port));
        if (inet_pton(AF_INET, options.host.c_str(), &a->sin_addr) != 1)
            return "not an IPv4 address";
    }
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (v6)
        flags |= MHD_USE_IPv6;
    if (options.tls)
        flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> items = {
        // First, so that the library says nothing on standard error by itself.
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&MhdCallbacks::log), this},
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_CONNECTION_LIMIT, options.maxConnections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.maxConnectionsPerClient, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, options.idleTimeoutSeconds, nullptr},
        // The request line and headers must fit the connection's memory with room to spare.
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(options.maxHeaderBytes),
         nullptr},
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_LISTENING_ADDRESS_REUSE, 1, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&MhdCallbacks::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&MhdCallbacks::connection), this},
    };
    if (options.tls) {
        items.push_back(
            {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(options_.certPem.c_str())});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(options_.keyPem.c_str())});
        items.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(TlsPriorities)});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});
    starting_ = true;
    startMessage_.clear();
    errno = 0;
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &MhdCallbacks::access, this,
                               MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    starting_ = false;
    if (!daemon_) {
        // The library says why TLS would not start (a certificate and key that do not match,
        // a file that is no PEM); the socket's trouble shows in errno.
        if (options.tls && startMessage_.find("TLS") != std::string::npos) {
            std::string why = startMessage_;
            if (size_t colon = why.find("certificate/key: "); colon != std::string::npos)
                why = why.substr(colon + 17);
            while (!why.empty() && (why.back() == '\n' || why.back() == '.'))
                why.pop_back();
            return "TLS: " + why;
        }
        return std::string("the address is in use or cannot be bound (") +
               std::strerror(errno ? errno : EADDRINUSE) + ")";
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD);
    notifier_ = std::make_unique<QSocketNotifier>(info->epoll_fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { run(); });
    run();
    return {};
}

void MicrohttpdServer::stop() {
    if (!daemon_)
        return;
    // The library must not be stopped with a connection asleep.
    for (auto& [id, exchange] : exchanges_)
        if (exchange->suspended) {
            exchange->suspended = false;
            MHD_resume_connection(exchange->connection);
        }
    for (auto& [id, stream] : streams_) {
        stream->closing = true;
        if (stream->suspended) {
            stream->suspended = false;
            MHD_resume_connection(stream->connection);
        }
    }
    notifier_.reset();
    timer_.stop();
    deadlineTimer_.stop();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    connections_.clear();
}

unsigned MicrohttpdServer::connectionCount() const {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    return info ? info->num_connections : 0;
}

// seconds 0: the connection has its request and no deadline now.
void MicrohttpdServer::setDeadline(MHD_Connection* connection, int seconds) {
    auto it = connections_.find(connection);
    if (it == connections_.end())
        return;
    if (seconds > 0)
        it->second.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    else
        it->second.deadline.reset();
    it->second.seconds = seconds;
    armDeadline();
}

void MicrohttpdServer::armDeadline() {
    std::optional<std::chrono::steady_clock::time_point> first;
    for (const auto& [connection, c] : connections_)
        if (c.deadline && (!first || *c.deadline < *first))
            first = c.deadline;
    if (!first) {
        deadlineTimer_.stop();
        return;
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        *first - std::chrono::steady_clock::now());
    deadlineTimer_.start(static_cast<int>(std::max<int64_t>(wait.count(), 0) + 1));
}

// A client that keeps sending a byte now and then would hold its slot for ever under the
// library's idle time-out alone: past its deadline the socket is shut, and the library, woken by
// that, closes the connection.
void MicrohttpdServer::cutOverdue() {
    auto now = std::chrono::steady_clock::now();
    for (auto& [connection, c] : connections_) {
        if (!c.deadline || *c.deadline > now)
            continue;
        c.deadline.reset();
        refuse("closed a connection from " + c.peer + " that sent no complete request within " +
               std::to_string(c.seconds) + " s");
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info)
            ::shutdown(info->connect_fd, SHUT_RDWR);
    }
    armDeadline();
    run();
}

void MicrohttpdServer::run() {
    if (!daemon_)
        return;
    bool again = resumed_;
    resumed_ = false;
    unsigned before = connectionCount();
    MHD_run(daemon_);
    // A resumed connection is taken back in one run and served in the next, and this version
    // of the library does not count it in its time-out: without a second run it would wait
    // for the next connection's time-out. At its connection limit the library takes the
    // listening socket out of its poll set and puts it back only at the start of a run: after
    // a run that closed connections, nothing else may come to run it, and the clients waiting
    // to connect would wait for ever.
    for (int round = 0; round < 4 && (again || resumed_ || connectionCount() < before); ++round) {
        again = resumed_ = false;
        before = connectionCount();
        MHD_run(daemon_);
    }
    MHD_UNSIGNED_LONG_LONG wait = 0;
    if (MHD_get_timeout(daemon_, &wait) == MHD_YES)
        timer_.start(static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(wait, 60000)));
    else
        timer_.stop();
}

void MicrohttpdServer::runSoon() {
    resumed_ = true;
    if (daemon_)
        timer_.start(0);
}

void MicrohttpdServer::debugLine(const std::string& line) {
    constexpr int LinesPerMinute = 20;
    auto now = std::chrono::steady_clock::now();
    std::string prefix = PriorityPrefix(Priority::Debug, IsJournalStream(2));
    if (now - debugWindow_ >= std::chrono::minutes(1)) {
        if (debugLines_ > LinesPerMinute)
            std::fprintf(stderr,
                         "%sdomira: web: %d more messages of the HTTP library were not "
                         "logged\n",
                         prefix.c_str(), debugLines_ - LinesPerMinute);
        debugWindow_ = now;
        debugLines_ = 0;
    }
    if (++debugLines_ <= LinesPerMinute)
        std::fprintf(stderr, "%sdomira: web: %s\n", prefix.c_str(), line.c_str());
}

void MicrohttpdServer::refuse(const std::string& line) {
    if (onRefusal)
        onRefusal(line);
}

int MicrohttpdServer::access(MHD_Connection* connection, const char* url, const char* method,
                             const char* uploadData, size_t* uploadDataSize, void** context) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange;
        *context = exchange;
        exchange->id = nextId_++;
        exchange->connection = connection;
        exchange->request.method = method;
        exchange->request.path = url;
        exchange->request.peer = PeerOf(connection);
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader,
                                  &exchange->request.headers);
        if (auto problem = FramingProblem(exchange->request)) {
            refuse("refused " + exchange->request.method + " " +
                   exchange->request.path.substr(0, 80) + " from " + exchange->request.peer + ": " +
                   std::to_string(problem->first) + " " + problem->second);
            HttpResponse answer;
            answer.status = problem->first;
            answer.body = problem->second + "\n";
            answer.headers.emplace_back("Connection", "close");
            exchange->answer = answer;
            return respond(connection, *exchange);
        }
        // A body announced too large is refused before the client sends it.
        std::string length = Trimmed(exchange->request.header("content-length"));
        if (IsDigits(length) && (length.size() > 9 || std::stoul(length) > options_.maxBodyBytes))
            exchange->tooLarge = true;
        else
            return 1;
    }
    if (*uploadDataSize > 0) {
        if (!exchange->tooLarge &&
            exchange->request.body.size() + *uploadDataSize <= options_.maxBodyBytes)
            exchange->request.body.append(uploadData, *uploadDataSize);
        else
            exchange->tooLarge = true;
        // The library takes an answer only before the body or after all of it: a chunked body
        // past the limit is read to its end (within the request's deadline) to answer 413.
        if (exchange->tooLarge)
            exchange->discarded += *uploadDataSize;
        *uploadDataSize = 0;
        return exchange->discarded <= MaxDiscardedBytes;
    }
    if (exchange->tooLarge) {
        refuse("refused " + exchange->request.method + " " + exchange->request.path.substr(0, 80) +
               " from " + exchange->request.peer + ": 413 the body is larger than " +
               std::to_string(options_.maxBodyBytes) + " bytes");
        HttpResponse answer;
        answer.status = 413;
        answer.body = "request body too large\n";
        answer.headers.emplace_back("Connection", "close");
        exchange->answer = answer;
        return respond(connection, *exchange);
    }
    if (exchange->answer)
        return respond(connection, *exchange);
    if (exchange->handedOver)
        return 1; // woken without an answer: keep waiting
    exchange->handedOver = true;
    setDeadline(connection, 0);
    exchanges_[exchange->id] = exchange;
    StreamId id = exchange->id;
    if (onRequest)
        onRequest(exchange->request, id, [this, id](HttpResponse answer) {
            auto it = exchanges_.find(id);
            if (it == exchanges_.end())
                return;
            Exchange* e = it->second;
            e->answer = std::move(answer);
            if (e->suspended) {
                e->suspended = false;
                // The connection runs again and the access callback queues the answer.
                MHD_resume_connection(e->connection);
                runSoon();
            }
        });
    if (exchange->answer)
        return respond(connection, *exchange);
    exchange->suspended = true;
    MHD_suspend_connection(connection);
    return 1;
}

int MicrohttpdServer::respond(MHD_Connection* connection, Exchange& exchange) {
    exchanges_.erase(exchange.id);
    setDeadline(connection, 0);
    HttpResponse& answer = *exchange.answer;
    MHD_Response* r = nullptr;
    if (answer.stream) {
        auto* stream = new Stream;
        stream->server = this;
        stream->id = exchange.id;
        stream->connection = connection;
        stream->pending = answer.body;
        streams_[stream->id] = stream;
        r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &MhdCallbacks::read, stream,
                                              &MhdCallbacks::freed);
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
        for (const auto& [name, value] : answer.headers)
            MHD_add_response_header(r, name.c_str(), value.c_str());
    } else {
        r = MakeResponse(answer);
    }
    MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), r);
    MHD_destroy_response(r);
    return queued == MHD_YES;
}

void MicrohttpdServer::completed(MHD_Connection* connection, Exchange* exchange, bool timedOut) {
    // A connection kept open for the next request. Left idle, the library closes it after its
    // idle time-out, quietly; one that trickles a next request is cut a little later.
    setDeadline(connection, options_.idleTimeoutSeconds + options_.requestSeconds);
    if (!exchange)
        return;
    if (timedOut)
        refuse("closed a connection from " + exchange->request.peer + " that sent nothing for " +
               std::to_string(options_.idleTimeoutSeconds) + " s");
    exchanges_.erase(exchange->id);
    delete exchange;
}

bool MicrohttpdServer::send(StreamId id, const std::string& text) {
    auto it = streams_.find(id);
    if (it == streams_.end() || it->second->closing)
        return false;
    Stream* stream = it->second;
    // A page that reads nothing for long enough is not kept at any cost.
    if (stream->pending.size() + text.size() > 1 << 20)
        return false;
    stream->pending += text;
    if (stream->suspended) {
        stream->suspended = false;
        MHD_resume_connection(stream->connection);
        runSoon();
    }
    return true;
}

void MicrohttpdServer::close(StreamId id) {
    auto it = streams_.find(id);
    if (it == streams_.end())
        return;
    Stream* stream = it->second;
    stream->closing = true;
    if (stream->suspended) {
        stream->suspended = false;
        MHD_resume_connection(stream->connection);
        runSoon();
    }
}

} // namespace domira
