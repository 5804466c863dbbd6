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
    // A broker that speaks TLS only, with a certificate for 127.0.0.1 and localhost signed by a
    // CA of its own (caFile()).
    struct Tls {};
    explicit LocalBroker(Tls) : port_(FreeLocalPort()), tls_(true) {
        makeCertificates();
        writeConfig();
    }
    std::string caFile() const { return folder_.file("ca.pem"); }
    // A CA that signed nothing the broker shows.
    std::string otherCaFile() const { return folder_.file("other.pem"); }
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
        std::string config = "listener " + std::to_string(port_) +
                             " 127.0.0.1\n"
                             "allow_anonymous true\n"
                             "persistence false\n"
                             "log_type error\n"
                             "set_tcp_nodelay true\n";
        // Started by root it would become the user mosquitto, who cannot read the test's folder.
        if (::geteuid() == 0)
            config += "user root\n";
        if (tls_)
            config += "cafile " + caFile() + "\ncertfile " + folder_.file("server.pem") +
                      "\nkeyfile " + folder_.file("server.key") + "\n";
        WriteFile(folder_.file("mosquitto.conf"), config);
    }

    void openssl(const QStringList& arguments) {
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(folder_.dir()));
        p.start("openssl", arguments);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("openssl failed (scripts/setup-deps --test installs it): " +
                                     p.readAllStandardError().toStdString());
    }

    void makeCertificates() {
        for (const char* ca : {"ca", "other"})
            openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                     QString("/CN=Domira test ") + ca, "-keyout", QString(ca) + ".key", "-out",
                     QString(ca) + ".pem"});
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                 "server.key", "-out", "server.csr"});
        WriteFile(folder_.file("san.cnf"), "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "2", "-extfile", "san.cnf", "-out", "server.pem"});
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
    bool tls_ = false;
    bool started_ = false; // once: later starts keep the port, as clients know it
    QProcess process_;
};

} // namespace domira::test
