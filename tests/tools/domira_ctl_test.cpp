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

#include <algorithm>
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
        service->currentModules = [this] { return modules; };
        service->currentInterface = [this] { return model; };
        service->currentHeld = [this] { return held; };
        // Each execute is kept and, unless a test answers otherwise, echoed and done at once, as
        // Domira's label tells it.
        service->onExecute = [this](const std::string& command) {
            executed.push_back(command);
            std::string upper = command;
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            service->labelChanged("Domira ~ Command: " + upper + " accepted for processing.");
            std::replace(upper.begin(), upper.end(), ',', '~');
            const std::string outcome = "~" + upper + ";";
            if (answer)
                answer(outcome);
            else
                service->labelChanged(outcome + "OK");
            return false;
        };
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
    std::string model = "CM11A";
    std::string held;
    std::vector<std::string> executed;
    // Given "~A~1~ON;", tells what Domira does after the echo.
    std::function<void(const std::string& outcomePrefix)> answer;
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

// Mistakes of the command line name the argument and its range, before anything is asked.
TEST_F(CtlTest, UsageErrorsNameWhatIsMissingOrWrong) {
    struct Case {
        QStringList args;
        std::string said;
    } cases[] = {
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"level", "A1"}, "level: PERCENT missing (0 to 100)"},
        {{"level", "A1", "150"}, "level: PERCENT is a whole number from 0 to 100, not '150'"},
        {{"level", "A1", "-1"}, "from 0 to 100, not '-1'"},
        {{"level"}, "level: TARGET missing"},
        {{"dim", "A1"}, "dim: STEPS missing (1 to 22)"},
        {{"bright", "A1", "23"}, "bright: STEPS is a whole number from 1 to 22, not '23'"},
        {{"on"}, "on: TARGET missing"},
        {{"on", "Hall", "lamp"},
         "on: too many arguments, it takes on TARGET (a name of more "
         "words goes in quotes)"},
        {{"send"}, "send: CMD missing"},
        {{"state", "A1", "A2"}, "state: too many arguments"},
    };
    for (const Case& c : cases) {
        Outcome o = ctl(c.args);
        EXPECT_EQ(o.status, 64) << c.args.join(' ').toStdString();
        EXPECT_NE(o.err.toStdString().find(c.said), std::string::npos)
            << c.args.join(' ').toStdString() << ": " << o.err.toStdString();
    }
    EXPECT_TRUE(executed.empty());
}

// A verb goes to one module that can obey it, or is refused at once with one line saying why.
TEST_F(CtlTest, VerbsAreRefusedByNameAndByKindBeforeAnythingIsSent) {
    modules = {
        {"A1", "Hall lamp", "lamp", "on", 100, "sent"},
        {"B1", "hall LAMP", "lamp", "off", 0, "sent"},
        {"A2", "Kettle", "appliance", "off", 0, "sent"},
        {"A4", "Porch", "socket", "off", 0, "sent"},
        {"A5", "Hall motion", "motion", "off", -1, "heard"},
        {"P16", "Door button", "remote", "unknown", -1, ""},
        {"S3F", "Back door", "door", "closed", -1, "heard"},
    };
    struct Case {
        QStringList args;
        std::string said;
    } cases[] = {
        {{"on", "Hall lamp"}, "\"Hall lamp\" names more than one module: A1 and B1"},
        {{"state", "hall lamp"}, "names more than one module: A1 and B1"},
        {{"level", "Kettle", "50"},
         "A2 \"Kettle\" cannot dim: it is an appliance, which only switches on"},
        {{"dim", "a4", "3"}, "A4 \"Porch\" cannot dim"},
        {{"bright", "Kettle", "3"}, "cannot dim"},
        {{"on", "Hall motion"},
         "A5 \"Hall motion\" takes no on: it is a sensor (motion), which only reports"},
        {{"off", "P16"}, "P16 \"Door button\" takes no off: it is a remote, which only sends"},
        {{"on", "back door"}, "S3F \"Back door\" takes no on"},
        {{"on", "Kitchen"}, "no module is named \"Kitchen\""},
        {{"state", "Q1"}, "no module is named \"Q1\", and it is no address A1 to P16"},
    };
    for (const Case& c : cases) {
        Outcome o = ctl(c.args);
        EXPECT_EQ(o.status, 1) << c.args.join(' ').toStdString();
        EXPECT_NE(o.err.toStdString().find(c.said), std::string::npos)
            << c.args.join(' ').toStdString() << ": " << o.err.toStdString();
        EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
    }
    EXPECT_TRUE(executed.empty());
    // What a switch can do it does: on and off, by name.
    EXPECT_EQ(ctl({"on", "kettle"}).status, 0);
    EXPECT_EQ(executed, std::vector<std::string>{"A,2,ON"});
}

// A name that is none is refused with the names a few edits from it, or holding it; only those.
TEST_F(CtlTest, TheClosestNamesAreAFewEditsAwayOrHoldTheText) {
    modules = {
        {"A1", "Hall lamp", "lamp", "on", 100, "sent"},
        {"A2", "Hall light", "lamp", "on", 100, "sent"},
        {"A3", "Heater", "appliance", "off", 0, "sent"},
        {"A4", "Kitchen", "lamp", "off", 0, "sent"},
    };
    struct Case {
        const char* typed;
        std::string said;
    } cases[] = {
        {"Hal lamp", "no module is named \"Hal lamp\"; the closest: \"Hall lamp\"\n"},
        {"Heatre", "no module is named \"Heatre\"; the closest: \"Heater\"\n"},
        {"kitchn", "no module is named \"kitchn\"; the closest: \"Kitchen\"\n"},
        {"Hall", "no module is named \"Hall\"; the closest: \"Hall lamp\", \"Hall light\"\n"},
        {"Garage door", "no module is named \"Garage door\"\n"},
    };
    for (const Case& c : cases) {
        Outcome o = ctl({"on", c.typed});
        EXPECT_EQ(o.status, 1) << c.typed;
        EXPECT_EQ(o.err.toStdString(), "domira-ctl: " + c.said) << c.typed;
    }
}

// state and forget take a name as the other verbs do.
TEST_F(CtlTest, StateAndForgetTakeANameInAnyCase) {
    Outcome one = ctl({"state", "hall LAMP"});
    EXPECT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_EQ(one.out.toStdString(), "A1 on 100 sent Hall lamp\n");
    std::vector<std::string> forgotten;
    service->onForget = [&](const std::string& address) {
        forgotten.push_back(address);
        return true;
    };
    EXPECT_EQ(ctl({"forget", "heater"}).status, 0);
    EXPECT_EQ(ctl({"forget", "c7"}).status, 0);
    EXPECT_EQ(ctl({"forget", "Heatr"}).status, 1);
    EXPECT_EQ(forgotten, (std::vector<std::string>{"A3", "C7"}));
}

// level counts from the level Domira tracks: the dims between there and the level asked for.
TEST_F(CtlTest, LevelCountsFromTheTrackedLevel) {
    struct Case {
        std::string state;
        int level;
        std::string model;
        const char* percent;
        std::vector<std::string> sent;
    } cases[] = {
        // 22 dims from full to off: 70 % down is 15 dims, one less in the level field.
        {"on", 100, "CM11A", "30", {"A,1,DIM,16"}},
        {"on", 50, "CM11A", "30", {"A,1,DIM,5"}},
        {"on", 30, "CM11A", "50", {"A,1,BRIGHTEN,5"}},
        {"on", 30, "CM11A", "30", {}},
        // The CP290 takes an absolute level, whatever the light was at.
        {"on", 100, "CP290", "30", {"A,1,DIM,6"}},
    };
    for (const Case& c : cases) {
        modules = {{"A1", "Hall lamp", "lamp", c.state, c.level, "sent"}};
        model = c.model;
        executed.clear();
        Outcome o = ctl({"level", "A1", c.percent});
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_EQ(executed, c.sent) << c.state << " " << c.level << " to " << c.percent;
    }
}

// A failure is followed by the reason Domira gave for it; one told for an earlier command is not.
TEST_F(CtlTest, AFailureIsFollowedByItsReason) {
    const std::string why = "CommPort could not be opened: /dev/ttyS0: Permission denied";
    answer = [&](const std::string& prefix) {
        service->propertyChanged(ReasonProperty, why);
        service->labelChanged(prefix + "aborted-CommPort Problem");
    };
    Outcome failed = ctl({"on", "A1"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out.toStdString(), "~A~1~ON;aborted-CommPort Problem\n");
    EXPECT_EQ(failed.err.toStdString(), "domira-ctl: " + why + "\n");

    answer = [&](const std::string& prefix) { service->labelChanged(prefix + "OK"); };
    service->propertyChanged(ReasonProperty, why);
    Outcome ok = ctl({"send", "A,1,OFF"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.err.toStdString(), "");
}

// While the queue is held the caller is told why, once, and still gets the outcome after.
TEST_F(CtlTest, ACallerIsToldOnceWhyTheQueueWaits) {
    const std::string why = "paused: the Options page is open on the desktop";
    answer = [&](const std::string& prefix) {
        QTimer::singleShot(0, [&, prefix] {
            held = why;
            service->propertyChanged(HeldProperty, why);
            service->propertyChanged(HeldProperty, why);
            QTimer::singleShot(100, [&, prefix] {
                held.clear();
                service->propertyChanged(HeldProperty, "");
                service->labelChanged(prefix + "OK");
            });
        });
    };
    Outcome o = ctl({"send", "A,1,ON"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.toStdString(), "~A~1~ON;OK\n");
    EXPECT_EQ(o.err.toStdString(), "domira-ctl: " + why + "\n");
    // Held before the command came: told at once.
    held = why;
    answer = [&](const std::string& prefix) {
        QTimer::singleShot(100, [&, prefix] { service->labelChanged(prefix + "OK"); });
    };
    Outcome before = ctl({"send", "A,1,OFF"});
    EXPECT_EQ(before.err.toStdString(), "domira-ctl: " + why + "\n");
}

} // namespace
} // namespace domira

#include "domira_ctl_test.moc"
