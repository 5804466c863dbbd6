#include "platform/fake/fake_http.h"

namespace domira::fake {

std::string FakeHttpServer::start(const HttpServerOptions& options) {
    options_ = options;
    started_ = startProblem_.empty();
    return startProblem_;
}

HttpServer::StreamId FakeHttpServer::request(const HttpRequest& request) {
    StreamId id = next_++;
    answers_[id];
    streams_[id];
    if (onRequest)
        onRequest(request, id, [this, id](HttpResponse response) {
            if (response.stream)
                open_[id] = true;
            answers_[id] = std::move(response);
        });
    return id;
}

bool FakeHttpServer::send(StreamId stream, const std::string& text) {
    if (!open_.count(stream))
        return false;
    streams_[stream] += text;
    return true;
}

void FakeHttpServer::close(StreamId stream) {
    open_.erase(stream);
}

void FakeHttpServer::disconnect(StreamId id) {
    if (open_.erase(id) && onStreamClosed)
        onStreamClosed(id);
}

} // namespace domira::fake
