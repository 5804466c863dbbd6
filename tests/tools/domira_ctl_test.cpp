// domira-ctl against the real bus service with a stand-in table, on a private session bus.

#include "platform/qt/bus_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace domira {
namespace {

// Keeps each ModuleChanged signal it hears.
class ChangeListener : public QObject {
    Q_OBJECT
public:
    QStringList heard;
public slots:
    // Joins the arguments with spaces, so a test compares one string such as "A1 off 0 heard".
    void moduleChanged(const QString& address, const QString& state, int level,
                       const QString& source) {
        heard << address + " " + state + " " + QString::number(level) + " " + source;
    }
};

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The service lives in this process and answers on the test's own thread, while domira-ctl runs as
// a separate process. Whatever waits for an answer must therefore keep events running, or both
// sides stand still until a time-out.
class CtlTest : public ::testing::Test {
protected:
    // The application object is made once and outlives the tests, as the event loops, processes
    // and bus connections here need it.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_domira_ctl";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override {
        service = std::make_unique<BusService>();
        // Returns a copy of modules as it is at the moment of the call, so a test may replace the
        // table after the service has started.
        service->currentModules = [this] { return modules; };
        ASSERT_EQ(service->start(), BusService::Start::Running) << service->problem();
    }

    void TearDown() override {
        // The name is given up so that the next test's start() can take it. A test may have reset
        // the service already, in which case the second reset does nothing.
        QDBusConnection::sessionBus().unregisterService(BusName);
        service.reset();
    }

    // Runs domira-ctl with the events of this process going on, so that the service answers.
    // step, when given, runs every 50 ms while it waits.
    Outcome ctl(const QStringList& args, std::function<void(QProcess&)> step = nullptr) {
        QProcess process;
        QEventLoop loop;
        // Connected before start(), so that even a very quick exit ends the loop.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer ticks;
        if (step) {
            QObject::connect(&ticks, &QTimer::timeout, [&] { step(process); });
            ticks.start(50);
        }
        // Limits the wait to 20 seconds. The loop ends the same way for an exit and for the
        // time-out, and only the process state below tells which it was.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        process.start(DOMIRA_CTL_PATH, args);
        loop.exec();
        Outcome o;
        if (process.state() != QProcess::NotRunning) {
            // The failure is recorded without leaving the function, so the caller still gets
            // whatever was printed up to then.
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "domira-ctl did not end";
        }
        o.status = process.exitCode();
        o.out = QString::fromUtf8(process.readAllStandardOutput());
        o.err = QString::fromUtf8(process.readAllStandardError());
        return o;
    }

    std::unique_ptr<BusService> service;
    // The rows cover the gaps a module can have: C7 has no name, C7 and P16 have level -1, and P16
    // has no source.
    std::vector<BusModule> modules = {
        {"A1", "Hall lamp", "light", "on", 100, "sent"},
        {"A3", "Heater", "appliance", "off", 0, "restored"},
        {"C7", "", "unknown", "on", -1, "heard"},
        {"P16", "Door button", "remote", "unknown", -1, ""},
    };
};

TEST_F(CtlTest, StatePrintsOneModuleALine) {
    Outcome all = ctl({"state"});
    EXPECT_EQ(all.status, 0) << all.err.toStdString();
    // Level -1 and an empty source print as a dash, which keeps the columns in place. An empty
    // name prints nothing, not even a trailing space, as the C7 line shows.
    EXPECT_EQ(all.out.toStdString(), "A1 on 100 sent Hall lamp\n"
                                     "A3 off 0 restored Heater\n"
                                     "C7 on - heard\n"
                                     "P16 unknown - - Door button\n");
    // The address may be typed in lower case; the answer shows it in upper case.
    Outcome one = ctl({"state", "a3"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out.toStdString(), "A3 off 0 restored Heater\n");
    // An address never heard has a state too: unknown. Only a malformed one fails.
    Outcome unknown = ctl({"state", "b2"});
    EXPECT_EQ(unknown.status, 0);
    EXPECT_EQ(unknown.out.toStdString(), "B2 unknown - -\n");
    // In turn: a house letter past P, units below and above 1 to 16, a leading zero, and the unit
    // before the house.
    for (const char* bad : {"Q1", "A0", "A17", "A01", "1A"}) {
        Outcome wrong = ctl({"state", bad});
        EXPECT_EQ(wrong.status, 1) << bad;
    }
    // Two addresses are a wrong command line, not a bad address, and the exit status differs: 64
    // instead of 1.
    EXPECT_EQ(ctl({"state", "A1", "A2"}).status, 64);
}

TEST_F(CtlTest, StateShowsControlCharactersOfNamesAsEscapes) {
    // Printed raw, the line feed would start a second line that reads like a module B2. The bytes
    // c2 9b are UTF-8 for the single control character U+009B, so the output has one escape, \x9b,
    // not two.
    modules = {{"B1", "clear\x1b[2J\nB2 on 100 sent Fake\x7f\xc2\x9b", "light", "on", 100, "sent"}};
    Outcome o = ctl({"state"});
    EXPECT_EQ(o.out.toStdString(),
              "B1 on 100 sent clear\\x1b[2J\\x0aB2 on 100 sent Fake\\x7f\\x9b\n");
}

TEST_F(CtlTest, TheBusGivesTheTableAsAnArrayOfStructures) {
    QDBusMessage call = QDBusMessage::createMethodCall(BusName, BusPath, BusInterface, "Modules");
    // The service answers on this thread, so the call lets events run while it waits.
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.signature().toStdString(), "a(ssssi)");
    QDBusReply<BusModuleList> rows = reply;
    // A reply that does not convert gives an empty list, so the size is asserted before any row is
    // indexed.
    ASSERT_EQ(rows.value().size(), 4);
    EXPECT_EQ(rows.value()[0].name.toStdString(), "Hall lamp");
    // The -1 crosses the bus as a number; the dash in the printed state is made by domira-ctl.
    EXPECT_EQ(rows.value()[2].level, -1);
}

TEST_F(CtlTest, ModuleChangedIsASignalOfTheInterface) {
    ChangeListener listener;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The listener is connected before the signal goes out, because the bus keeps no signals for
    // those who come later. SLOT leaves out const and &, which Qt drops when it compares
    // signatures.
    ASSERT_TRUE(bus.connect(BusName, BusPath, BusInterface, "ModuleChanged", &listener,
                            SLOT(moduleChanged(QString, QString, int, QString))));
    service->moduleChanged("A1", "off", 0, "heard");
    QEventLoop loop;
    QTimer poll;
    // Leaves the loop within about 10 ms of the signal's arrival. If none comes, the single shot
    // ends it after 10 seconds and the comparison with an empty list fails.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!listener.heard.isEmpty())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(listener.heard, QStringList{"A1 off 0 heard"});
}

TEST_F(CtlTest, WatchTrafficPrintsEachTrafficSignalUntilDomiraEnds) {
    // Counts the ticks since the client's first line showed; it stays 0 while the opening signals
    // are being repeated.
    int emitted = 0;
    bool ended = false;
    Outcome o = ctl({"watch", "--traffic"}, [&](QProcess& p) {
        // Until the client follows, signals go nowhere: repeat the first until it shows.
        if (!service)
            return;
        // canReadLine() takes nothing out, so the output stays whole for ctl() to collect. The
        // label and module signals go out along with the traffic, and the final comparison proves
        // that neither is printed.
        if (!p.canReadLine() && emitted == 0) {
            service->traffic("sent", "~A~1~ON;OK");
            service->labelChanged("not traffic");
            service->moduleChanged("A1", "on", 100, "sent");
            return;
        }
        if (emitted++ == 0) {
            service->traffic("heard", "A~1~A~DIM~ 11~");
        } else if (!ended) {
            // Runs one tick after the second traffic signal, which has thus gone out before the
            // service disappears.
            ended = true;
            service.reset(); // Domira ends: its connection, and with it the name, goes
        }
    });
    // The service going away is a regular end for watch, not an error.
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    QStringList lines = o.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // The first signal may have been printed several times, depending on how many ticks passed
    // before its line showed.
    lines.removeDuplicates();
    EXPECT_EQ(lines, (QStringList{"sent ~A~1~ON;OK", "heard A~1~A~DIM~ 11~"}));
}

} // namespace
} // namespace domira

#include "domira_ctl_test.moc"
