#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace domira {

// The limits a server enforces before a request reaches the program.
struct HttpServerOptions {
    std::string host = "127.0.0.1"; // an IPv4 or IPv6 literal
    int port = 8080;
    bool tls = false;
    std::string certPem; // with TLS: the certificate chain and its key, as PEM text
    std::string keyPem;
    // Room for the open pages' event streams (the page keeps at most 24) beside page loads and
    // logins; a few hosts that hold their connections cannot take every slot.
    int maxConnections = 64;
    int maxConnectionsPerClient = 8;
    int idleTimeoutSeconds = 10;   // a connection that sends nothing this long is closed
    int requestSeconds = 5;        // a request's headers and body must all arrive this soon
    size_t maxHeaderBytes = 16384; // the request line and headers together
    size_t maxBodyBytes = 4096;    // a longer body is refused with 413
};

struct HttpRequest {
    std::string method;
    std::string path;                           // without the query
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string peer; // the client's address, for log lines

    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The connection stays open as an event stream: body goes first, then what send() adds.
    bool stream = false;
};

// An HTTP server on the program's one thread: it accepts, reads and limits requests itself and
// hands each complete one to onRequest, whose reply may come at once or later (a slowed-down
// login). Nothing it does blocks.
class HttpServer {
public:
    using StreamId = uint64_t;
    using Reply = std::function<void(HttpResponse)>; // call once; a stream reply gives its id

    virtual ~HttpServer() = default;

    // Starts listening; returns an empty text, or why it could not.
    virtual std::string start(const HttpServerOptions& options) = 0;
    virtual void stop() = 0;

    // Adds text to an open event stream; false when that stream is gone.
    virtual bool send(StreamId stream, const std::string& text) = 0;
    virtual void close(StreamId stream) = 0;

    // The request and where its reply goes. The stream id is the one an event stream reply opens.
    std::function<void(const HttpRequest&, StreamId, Reply)> onRequest;
    // An event stream the client or the server ended.
    std::function<void(StreamId)> onStreamClosed;
    // What the server refused on its own (too many connections, a request too large, a client
    // too slow, malformed input), one line each.
    std::function<void(const std::string&)> onRefusal;
};

} // namespace domira
