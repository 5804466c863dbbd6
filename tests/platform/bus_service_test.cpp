// The command interface on a private bus daemon of its own: a connection that stops reading or
// that the bus drops is replaced, and the name is taken again, within a few checks; a bus that is
// only slow keeps the connection, and no check is a call the bus refuses.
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
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace domira {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A dbus-daemon on a socket in a folder of its own; stopping and starting it again gives a bus
// at the same address, as a restarted session bus would be. Like Debian's system bus, it refuses
// calls of org.freedesktop.DBus.Peer to the bus itself, and it writes each refusal to its log.
class PrivateBus {
public:
    explicit PrivateBus(std::string socket)
        : socket_(std::move(socket)), config_(socket_ + ".conf"), log_(socket_ + ".log") {
        std::ofstream(config_) << "<busconfig><type>session</type><listen>" << address()
                               << "</listen><policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                  "<deny send_destination=\"org.freedesktop.DBus\" "
                                  "send_interface=\"org.freedesktop.DBus.Peer\"/>"
                                  "</policy></busconfig>\n";
        start();
    }
    ~PrivateBus() { stop(); }
    std::string address() const { return "unix:path=" + socket_; }

    void start() {
        ::unlink(socket_.c_str());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::string config = "--config-file=" + config_;
            if (FILE* log = std::fopen(log_.c_str(), "a"))
                ::dup2(::fileno(log), STDERR_FILENO);
            ::execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile",
                     "--nosyslog", static_cast<char*>(nullptr));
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
    // A bus too busy to answer for a while: the daemon stopped, its socket still there. It goes
    // on by itself, also when the program under test blocks meanwhile.
    void pauseFor(int ms) {
        ::kill(pid_, SIGSTOP);
        pid_t waker = ::fork();
        if (waker == 0) {
            ::usleep(static_cast<useconds_t>(ms) * 1000);
            ::kill(pid_, SIGCONT);
            ::_exit(0);
        }
        waker_ = waker;
    }
    void waitResumed() {
        if (waker_ > 0)
            ::waitpid(waker_, nullptr, 0);
        waker_ = -1;
    }
    std::string log() const {
        std::ostringstream text;
        text << std::ifstream(log_).rdbuf();
        return text.str();
    }

private:
    std::string socket_, config_, log_;
    pid_t pid_ = -1;
    pid_t waker_ = -1;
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

// After a restart of the bus another program got the name first; once it lets go, it is ours.
TEST_F(BusServiceTest, NameLostToARivalAfterAReconnectIsTakenOnceFree) {
    ASSERT_EQ(service.start(), BusService::Start::Running) << service.problem();
    bus->stop();
    RunEventsFor(300);
    bus->start();
    {
        QDBusConnection rival =
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "rival");
        ASSERT_TRUE(rival.registerService(BusName));
        RunEventsFor(3 * BusService::HealthCheckMs);
        ASSERT_GE(service.reconnections(), 1);
        EXPECT_FALSE(requestAnswered());
        rival.unregisterService(BusName);
    }
    QDBusConnection::disconnectFromBus("rival");
    EXPECT_TRUE(answeredWithin(5 * BusService::HealthCheckMs / 1000));
}

// A bus that answers nothing for longer than several checks is slow, not gone: the connection
// and the name stay, and calls made meanwhile are answered once it goes on.
TEST_F(BusServiceTest, SlowBusKeepsTheConnection) {
    ASSERT_EQ(service.start(), BusService::Start::Running) << service.problem();
    ASSERT_TRUE(requestAnswered());
    int before = service.reconnections();
    bus->pauseFor(5 * BusService::HealthCheckMs);
    RunEventsFor(5 * BusService::HealthCheckMs + 200);
    bus->waitResumed();
    EXPECT_TRUE(requestAnswered());
    RunEventsFor(2 * BusService::HealthCheckMs);
    EXPECT_EQ(service.reconnections(), before);
}

// Idle, the connection is checked rarely, and never with a call the bus refuses (each refusal
// is a line in the system's log).
TEST_F(BusServiceTest, ChecksAreRareWhenIdleAndNeverRefused) {
    ASSERT_EQ(service.start(), BusService::Start::Running) << service.problem();
    ASSERT_TRUE(requestAnswered());
    RunEventsFor(3 * BusService::HealthCheckMs);
    EXPECT_GT(service.nextCheckMs(), 10 * BusService::HealthCheckMs);
    EXPECT_EQ(bus->log().find("Rejected"), std::string::npos) << bus->log();
}

} // namespace
// The rule that replaces a deaf connection: bytes waited at both checks, and none was taken. A
// deaf connection that nobody writes to holds exactly as many bytes as before.
TEST(BusReadingStopped, OnlyBytesLeftWaitingFromOneCheckToTheNextMeanADeafConnection) {
    struct Case {
        long before, now;
        bool stopped;
    } cases[] = {
        {4096, 4096, true}, // nothing read, nothing new: the plain deaf connection
        {4096, 8192, true}, // nothing read while more arrived
        {4096, 100, false}, // it read
        {0, 4096, false},   // nothing waited before: only late
        {4096, 0, false},   // all read
        {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingStopped(c.before, c.now), c.stopped) << c.before << " then " << c.now;
}

} // namespace domira
