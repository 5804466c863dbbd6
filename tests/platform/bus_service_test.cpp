// The command interface on a private bus daemon of its own: a connection that stops reading or
// that the bus drops is replaced, and the name is taken again, within a few checks.
#include "platform/qt/bus_service.h"
#include "tests/support/temp_folder.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dbus/dbus.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace domira {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A dbus-daemon on a socket in a folder of its own; stopping and starting it again gives a bus
// at the same address, as a restarted session bus would be.
class PrivateBus {
public:
    explicit PrivateBus(std::string socket) : socket_(std::move(socket)) { start(); }
    ~PrivateBus() { stop(); }
    std::string address() const { return "unix:path=" + socket_; }

    void start() {
        ::unlink(socket_.c_str());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::string listen = "--address=" + address();
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                     listen.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100 && ::access(socket_.c_str(), F_OK) != 0; ++i)
            ::usleep(50 * 1000);
    }
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::string socket_;
    pid_t pid_ = -1;
};

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_bus_service";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Blocks in the event loop for ms.
void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class BusServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::TempFolder;
        bus = new PrivateBus(folder->file("bus"));
        // Before the first connection: libdbus reads the session address once.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        QtApp();
    }
    static void TearDownTestSuite() {
        delete bus;
        delete folder;
    }

    BusServiceTest() {
        service.currentLabel = [] { return std::string("the label"); };
    }

    // A client of its own (the service's connection must not answer its own calls locally),
    // made afresh for every question, so that a restarted bus is asked too.
    bool requestAnswered() {
        QString name = QStringLiteral("client-%1").arg(++clients);
        bool answered = false;
        {
            QDBusConnection client =
                QDBusConnection::connectToBus(QString::fromStdString(bus->address()), name);
            if (client.isConnected()) {
                QDBusMessage call =
                    QDBusMessage::createMethodCall(BusName, BusPath, BusInterface, "Request");
                call << QString(StatusItem);
                QDBusPendingCallWatcher watcher(client.asyncCall(call, 1500));
                QEventLoop loop;
                QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop,
                                 &QEventLoop::quit);
                if (!watcher.isFinished())
                    loop.exec();
                QDBusMessage reply = watcher.reply();
                answered = reply.type() == QDBusMessage::ReplyMessage &&
                           reply.arguments().value(0).toString() == "the label";
            }
        }
        QDBusConnection::disconnectFromBus(name);
        return answered;
    }
    // Asks until an answer comes or seconds have passed.
    bool answeredWithin(int seconds) {
        auto deadline = SteadyClock::now() + std::chrono::seconds(seconds);
        while (SteadyClock::now() < deadline) {
            if (requestAnswered())
                return true;
            RunEventsFor(200);
        }
        return false;
    }

    static inline test::TempFolder* folder = nullptr;
    static inline PrivateBus* bus = nullptr;
    int clients = 0;
    BusService service;
};

// What one execute of 70 MB did with libdbus's own limit of 63 MB: libdbus stopped reading the
// connection, and QtDBus could never start it again. Against a limit of 1 MB, 2 MB do the same.
TEST_F(BusServiceTest, ConnectionThatStopsReadingIsReplaced) {
    ASSERT_EQ(service.start(), BusService::Start::Running) << service.problem();
    ASSERT_TRUE(requestAnswered());
    dbus_connection_set_max_received_size(
        static_cast<DBusConnection*>(service.connection().internalPointer()), 1024 * 1024);
    bool executed = false;
    service.onExecute = [&executed](const std::string&) {
        executed = true;
        return true;
    };
    {
        QDBusConnection client =
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "huge");
        QDBusMessage call =
            QDBusMessage::createMethodCall(BusName, BusPath, BusInterface, "Execute");
        call << QString(2 * 1024 * 1024, 'x');
        QDBusPendingCallWatcher watcher(client.asyncCall(call, 5000));
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QDBusConnection::disconnectFromBus("huge");
    EXPECT_TRUE(executed);
    // Whether the reading stops depends on which thread lets go of the call first; when it
    // does, only a new connection answers.
    EXPECT_TRUE(answeredWithin(5 * BusService::HealthCheckMs / 1000));
}

TEST_F(BusServiceTest, RestartedBusIsConnectedAgainAndTheNameTaken) {
    ASSERT_EQ(service.start(), BusService::Start::Running) << service.problem();
    ASSERT_TRUE(requestAnswered());
    bus->stop();
    RunEventsFor(300);
    bus->start();
    EXPECT_TRUE(answeredWithin(5 * BusService::HealthCheckMs / 1000));
    EXPECT_GE(service.reconnections(), 1);
}

} // namespace
} // namespace domira
