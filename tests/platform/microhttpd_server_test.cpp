// The libmicrohttpd server on 127.0.0.1 in the Qt event loop, against raw sockets from loopback
// addresses that stand for other hosts: what the library's own limits would leave stuck.
#include "platform/qt/microhttpd_server.h"
#include "tests/support/qt_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace domira {
namespace {

using test::WaitUntil;

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_microhttpd_server";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A client socket from one loopback address, never blocking.
class Client {
public:
    Client(const char* from, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void send(const std::string& text) {
        WaitUntil([&] { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) >= 0; }, 2000);
    }
    // Reads what arrived; false once the server closed the connection.
    bool read() {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0)
                received.append(buffer, static_cast<size_t>(n));
            else
                return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    std::string received;

private:
    int fd_ = -1;
};

class MicrohttpdServerTest : public ::testing::Test {
protected:
    MicrohttpdServerTest() {
        QtApp();
        server.onRequest = [](const HttpRequest&, HttpServer::StreamId, HttpServer::Reply reply) {
            HttpResponse r;
            r.body = "hello\n";
            reply(r);
        };
        server.onRefusal = [this](const std::string& line) { refusals.push_back(line); };
    }
    void start(HttpServerOptions options) {
        for (port = 20000 + static_cast<int>(::getpid() % 20000); port < 65000; port += 7) {
            options.port = port;
            if (server.start(options).empty())
                return;
        }
        FAIL() << "no free port";
    }

    MicrohttpdServer server;
    int port = 0;
    std::vector<std::string> refusals;
};

TEST_F(MicrohttpdServerTest, AtItsLimitItServesAgainOnceTheLibraryClosesIdleConnections) {
    HttpServerOptions options;
    options.maxConnections = 4;
    options.maxConnectionsPerClient = 4;
    options.idleTimeoutSeconds = 1;
    options.requestSeconds = 60; // the library's own time-out closes them, all in one run
    start(options);
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(std::make_unique<Client>("127.0.0.2", port));
    WaitUntil([] { return false; }, 200);
    // This one waits in the listen queue while the page is full.
    Client late("127.0.0.3", port);
    late.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(WaitUntil(
        [&] {
            late.read();
            return late.received.find("hello") != std::string::npos;
        },
        15000))
        << late.received;
    for (auto& c : idle)
        EXPECT_FALSE(c->read());
}

TEST_F(MicrohttpdServerTest, ARequestMustArriveWholeBeforeItsDeadline) {
    HttpServerOptions options;
    options.requestSeconds = 1;
    start(options);
    Client slow("127.0.0.2", port);
    slow.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    // A header line every 200 ms keeps the library's idle time-out from ever striking.
    bool open = true;
    for (int i = 0; i < 40 && open; ++i) {
        WaitUntil([] { return false; }, 200);
        slow.send("X-Slow: 1\r\n");
        open = slow.read();
    }
    EXPECT_FALSE(open);
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.front(),
              "closed a connection from 127.0.0.2 that sent no complete request within 1 s");
    // A request that comes whole in time is served, and its connection waits for the next.
    Client quick("127.0.0.2", port);
    quick.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(WaitUntil([&] {
        quick.read();
        return quick.received.find("hello") != std::string::npos;
    }));
}

} // namespace
} // namespace domira
