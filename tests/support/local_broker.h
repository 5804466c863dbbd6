#pragma once

#include "tests/support/temp_folder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace domira::test {

// A free TCP port on 127.0.0.1 at the moment of asking.
inline int FreeLocalPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        throw std::runtime_error("no free local port");
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Debian's mosquitto on 127.0.0.1 only, on a port of its own, anonymous, without persistence.
class LocalBroker {
public:
    LocalBroker() : port_(FreeLocalPort()) { writeConfig(); }
    ~LocalBroker() { stop(); }

    int port() const { return port_; }

    // Starts the broker and waits until it accepts connections. Another test may take the port
    // between asking and binding: the first start then moves to another one.
    void start() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (launch())
                return;
            if (started_)
                break;
            port_ = FreeLocalPort();
            writeConfig();
        }
        throw std::runtime_error("mosquitto does not listen on its port");
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    void writeConfig() {
        WriteFile(folder_.file("mosquitto.conf"), "listener " + std::to_string(port_) +
                                                      " 127.0.0.1\n"
                                                      "allow_anonymous true\n"
                                                      "persistence false\n"
                                                      "log_type error\n"
                                                      "log_type warning\n");
    }

    bool launch() {
        QString program = QStandardPaths::findExecutable("mosquitto");
        if (program.isEmpty())
            program = QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/sbin"});
        if (program.isEmpty())
            throw std::runtime_error("mosquitto is not installed (scripts/setup-deps --test)");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {"-c", QString::fromStdString(folder_.file("mosquitto.conf"))});
        if (!process_.waitForStarted(5000))
            throw std::runtime_error("mosquitto did not start");
        for (int i = 0; i < 250; ++i) {
            if (process_.waitForFinished(20))
                return false; // it could not bind
            if (accepting()) {
                started_ = true;
                return true;
            }
        }
        stop();
        return false;
    }

    bool accepting() const {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    TempFolder folder_;
    int port_;
    bool started_ = false; // once: later starts keep the port, as clients know it
    QProcess process_;
};

} // namespace domira::test
