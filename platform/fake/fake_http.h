#pragma once

#include "platform/http_server.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace domira::fake {

// An HTTP server for unit tests: the test sends requests and reads the answers and what each
// open event stream received.
class FakeHttpServer : public HttpServer {
public:
    std::string start(const HttpServerOptions& options) override;
    void stop() override { started_ = false; }
    bool send(StreamId stream, const std::string& text) override;
    void close(StreamId stream) override;

    // --- the test's handles ---
    // Hands the request over; the answer, once the program gave one.
    StreamId request(const HttpRequest& request);
    const std::optional<HttpResponse>& answer(StreamId id) const { return answers_.at(id); }
    // What the stream got after its first answer; empty when it is not open.
    const std::string& received(StreamId id) const { return streams_.at(id); }
    bool streamOpen(StreamId id) const { return open_.count(id) > 0; }
    // The client goes away.
    void disconnect(StreamId id);
    void failStart(std::string problem) { startProblem_ = std::move(problem); }

    bool started() const { return started_; }
    const HttpServerOptions& options() const { return options_; }

private:
    HttpServerOptions options_;
    bool started_ = false;
    std::string startProblem_;
    StreamId next_ = 1;
    std::map<StreamId, std::optional<HttpResponse>> answers_;
    std::map<StreamId, std::string> streams_;
    std::map<StreamId, bool> open_;
};

} // namespace domira::fake
