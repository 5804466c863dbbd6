// The serial link and the drivers on the real serial port layer, through a pseudo-terminal,
// against the x10sim simulator.

#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/cp290/cp290_interface.h"
#include "core/drivers/result.h"
#include "core/drivers/serial/serial_session.h"
#include "core/engine/domira.h"
#include "core/x10/code_tables.h"
#include "platform/fake/fake_ui.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_process.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_timer.h"
#include "platform/run_error.h"
#include "tests/support/driver_access.h"
#include "tests/tools/sim_process.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace domira::test {
namespace {

using testing::SimProcess;

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_serial_integration";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Tests run as root: the PC clock must never move.
class NoSetClock : public QtClock {
public:
    void setTimeOfDay(int, int, int) override {
        throw RunError(errnum::PermissionDenied, "the PC clock is not set in tests");
    }
};

// Bytes of "rx ..." lines, one string of hex pairs per line.
std::vector<std::string> RxLines(const SimProcess& sim) {
    std::vector<std::string> rx;
    for (const auto& l : sim.lines())
        if (l.rfind("rx ", 0) == 0)
            rx.push_back(l.substr(3));
    return rx;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const auto& p : parts)
        all += (all.empty() ? "" : " ") + p;
    return all;
}

std::string Repeat(const std::string& hex, int times) {
    std::vector<std::string> parts(times, hex);
    return Joined(parts);
}

class SerialIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QtApp();
        // A simulator that died must fail its test, not end the program on the next write.
        std::signal(SIGPIPE, SIG_IGN);
    }

    SerialIntegration() {
        State& s = app.state;
        s.commPort = 1;
        s.waitTime = 2; // ShortWait 1, LongWait 7: quick failures
        s.shortWait = 1;
        s.longWait = 7;
    }
    void TearDown() override { Session(app).close(); }

    void start(const std::string& model, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--interface", model, "--clock", "15:15:00"};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(X10SIM_PATH, args);
        device = sim->devicePath();
        app.state.interfaceType = model == "cp290" ? CP290 : model == "cp10a" ? CP10A : CM11A;
    }
    void fault(const std::string& f) {
        std::string answer = sim->command("fault " + f);
        ASSERT_EQ(answer.rfind("ok", 0), 0u) << answer;
    }
    // Waits until the simulator has told of the exchange, then returns its rx lines.
    std::vector<std::string> rxAfter(const std::string& eventPrefix) {
        EXPECT_TRUE(sim->waitPrefix(eventPrefix, std::chrono::seconds(3))) << eventPrefix;
        return RxLines(*sim);
    }
    Result cm11aSend(int house, int unit, int cmd, int level) {
        return Send(app, house, unit, cmd, level);
    }
    Result cp290Send(int house, int unit, int cmd, int level) {
        return Send(app, house, unit, cmd, level);
    }
    Result cm11aStatus(int& hours, int& minutes) { return ReadStatus(app, false, hours, minutes); }

    std::unique_ptr<SimProcess> sim;
    std::string device;
    QtTimerFactory timers;
    QtEventPump pump;
    NoSetClock clock;
    QtSerialPort serial{[this](int port) { return port == 1 ? device : std::string(); }};
    fake::FakeUi ui;
    QtProcess process;
    LinkTable links{linkname::Serial, serial};
    Platform platform{timers, pump, clock, links, ui, process};
    Domira app{platform};
};

const std::string SyncHex = Repeat("FF", 16);

// ---------- commands reach the interfaces byte-exactly ----------

TEST_F(SerialIntegration, CM11AOnA1) {
    start("cm11a");
    EXPECT_EQ(cm11aSend(0, 0, 2, -1), Ok);
    EXPECT_TRUE(sim->waitPrefix("module A1 ON"));
    EXPECT_EQ(RxLines(*sim), (std::vector<std::string>{"04 66", "00", "06 62", "00"}));
    EXPECT_EQ(app.link.portError, 0);
}

TEST_F(SerialIntegration, CM11ADimB3) {
    start("cm11a");
    EXPECT_EQ(cm11aSend(1, 2, 4, 4), Ok);
    EXPECT_TRUE(sim->waitPrefix("module B3 DIM 4"));
    EXPECT_EQ(RxLines(*sim), (std::vector<std::string>{"04 E2", "00", "26 E4", "00"}));
}

TEST_F(SerialIntegration, CP10AOnA1) {
    start("cp10a");
    EXPECT_EQ(cm11aSend(0, 0, 2, -1), Ok);
    EXPECT_TRUE(sim->waitPrefix("module A1 ON"));
    EXPECT_EQ(RxLines(*sim), (std::vector<std::string>{"04 66", "00", "06 62", "00"}));
}

TEST_F(SerialIntegration, CP290Commands) {
    struct Case {
        const char* name;
        int house, unit, cmd, level;
        const char* message;
        const char* event;
    };
    start("cp290");
    for (const Case& c : {Case{"ON A1", 0, 0, 2, -1, "01 02 60 00 80 E2", "module A1 ON"},
                          Case{"DIM B16", 1, 15, 5, 4, "01 B5 E0 01 00 96", "module B16 DIM"}}) {
        SCOPED_TRACE(c.name);
        size_t before = RxLines(*sim).size();
        EXPECT_EQ(cp290Send(c.house, c.unit, c.cmd, c.level), Ok);
        std::vector<std::string> rx = rxAfter(c.event);
        rx.erase(rx.begin(), rx.begin() + static_cast<long>(before));
        EXPECT_EQ(Joined(rx), SyncHex + " " + c.message);
    }
}

TEST_F(SerialIntegration, CP290SetClockSunday0730) {
    start("cp290");
    Result rc;
    int day = 1, hours = 7, minutes = 30;
    rc = Cp290(app).setClockTo(day, hours, minutes);
    EXPECT_EQ(rc, Ok);
    EXPECT_TRUE(sim->waitPrefix("clock set 07:30:00 day 0x40"));
    EXPECT_EQ(Joined(RxLines(*sim)), SyncHex + " 02 1E 07 40 65");
}

TEST_F(SerialIntegration, CP290ClockRequest) {
    start("cp290");
    Result rc;
    int day = -1, hours = -1, minutes = -1;
    rc = ReadStatus(app, false, day, hours, minutes);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(hours, 15);
    EXPECT_EQ(minutes, 15);
}

TEST_F(SerialIntegration, CM11AStatusAndClockSetting) {
    start("cm11a", {"--house", "B"});
    int hours = -1, minutes = -1;
    EXPECT_EQ(cm11aStatus(hours, minutes), Ok);
    EXPECT_EQ(hours, 15);
    EXPECT_EQ(minutes, 15);
    EXPECT_EQ(app.link.monitoredHouseCode, 0xE0);
    EXPECT_TRUE(ui.boxes.empty());

    Result rc = app.x10().setClock();
    EXPECT_EQ(rc, Ok);
    auto line = sim->waitPrefix("clock set ");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("house B"), std::string::npos) << *line;
}

TEST_F(SerialIntegration, CP10AStatusValueIsLearntAndSentBack) {
    start("cp10a", {"--cp10a-status", "3C"});
    int hours = -1, minutes = -1;
    EXPECT_EQ(cm11aStatus(hours, minutes), Ok);
    EXPECT_EQ(app.link.statusValue, 0x3C);
    Result rc = app.x10().setClock();
    EXPECT_EQ(rc, Ok);
    auto line = sim->waitPrefix("clock set ");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("status 0x3C"), std::string::npos) << *line;
}

// ---------- every failure ends in its result ----------

TEST_F(SerialIntegration, SilentCM11ACostsFourAddressAttemptsThenNoResponse) {
    start("cm11a", {"--fault", "silent"});
    EXPECT_EQ(cm11aSend(0, 0, 2, -1), NoResponse);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(sim->waitPrefix("rx ")) << i;
    EXPECT_EQ(RxLines(*sim), std::vector<std::string>(4, "04 66"));
}

TEST_F(SerialIntegration, ReplyFaultsGiveTheirResults) {
    struct Case {
        const char* model;
        const char* fault;
        Result rc;
    };
    for (const Case& c :
         {Case{"cp290", "short", ReplyIncomplete}, Case{"cp290", "badsum", ChecksumMismatch},
          Case{"cm11a", "short", ReplyIncomplete}}) {
        SCOPED_TRACE(std::string(c.model) + " " + c.fault);
        start(c.model, {"--fault", c.fault});
        if (app.state.interfaceType == CP290) {
            EXPECT_EQ(cp290Send(0, 0, 2, -1), c.rc);
        } else {
            int hours = -1, minutes = -1;
            EXPECT_EQ(cm11aStatus(hours, minutes), c.rc);
            EXPECT_EQ(hours, -1);
        }
        Session(app).close();
        sim.reset();
    }
}

TEST_F(SerialIntegration, CP290PowerFailureStatusGivesInterfacePowerfail) {
    start("cp290", {"--fault", "status0"});
    Result rc;
    int day = -1, hours = -1, minutes = -1;
    rc = ReadStatus(app, false, day, hours, minutes);
    EXPECT_EQ(rc, InterfacePowerfail);
    EXPECT_EQ(hours, -1);
}

TEST_F(SerialIntegration, EchoingPortIsDetected) {
    start("cm11a", {"--fault", "echo"});
    int hours = -1, minutes = -1;
    EXPECT_EQ(cm11aStatus(hours, minutes), Ok);
    EXPECT_EQ(hours, 15);
    EXPECT_EQ(minutes, 15);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Domira ~ PROBLEM");
    EXPECT_EQ(ui.boxes[0].text.rfind("Data Reflection Detected.", 0), 0u);
}

TEST_F(SerialIntegration, LateBytesStayForTheNextReader) {
    start("cm11a", {"--fault", "late:1.5"});
    int hours = -1, minutes = -1;
    EXPECT_EQ(cm11aStatus(hours, minutes), Ok); // WaitTime 2 covers a 1.5 s delay
    fault("none");
    app.state.waitTime = 1;
    fault("late 1.5");
    EXPECT_EQ(cm11aStatus(hours, minutes), NoResponse);
    // The reply comes after the read gave up, and waits for whoever reads next.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (serial.waitingCount() < 14 && std::chrono::steady_clock::now() < deadline)
        pump.waitForEvents(100);
    EXPECT_EQ(serial.waitingCount(), 14);
}

TEST_F(SerialIntegration, DeviceVanishingMidExchangeEndsTheCommand) {
    start("cm11a", {"--fault", "late:5"});
    app.state.shortWait = 3;
    QTimer::singleShot(1500, [this] { sim->signalAndWait(SIGKILL); });
    EXPECT_EQ(cm11aSend(0, 0, 2, -1), Result::RunTimeError(errnum::DeviceLost));
    EXPECT_FALSE(serial.isOpen());
    sim.reset();
}

// A simulator on a link in a folder of its own. When it is killed the link goes too, as a device
// node goes with its device: the number of its pseudo-terminal may soon be another program's.
class VanishingDevice : public SerialIntegration {
protected:
    VanishingDevice() {
        if (::mkdtemp(folder))
            link = std::string(folder) + "/com1";
    }
    ~VanishingDevice() override {
        Session(app).close();
        sim.reset();
        ::unlink(link.c_str());
        ::rmdir(folder);
    }
    void startOnLink(const std::string& model) {
        start(model, {"--link", link});
        device = link;
    }
    void vanish() {
        sim->signalAndWait(SIGKILL);
        ::unlink(link.c_str());
        pump.waitForEvents(200); // the event loop meets the hang-up
    }

    char folder[32] = "/tmp/domira-link-XXXXXX";
    std::string link;
};

// The other side of the pseudo-terminal closes while the port stays open between commands (an
// adapter pulled out): each later operation ends within its waits with a result of its own, the
// first with the loss, the next with the failed fresh open.
TEST_F(VanishingDevice, BetweenCommandsEveryLaterOneEnds) {
    for (const char* model : {"cm11a", "cp290"}) {
        SCOPED_TRACE(model);
        startOnLink(model);
        const bool cp290 = std::string(model) == "cp290";
        auto send = [&] { return cp290 ? cp290Send(0, 0, 2, -1) : cm11aSend(0, 0, 2, -1); };
        ASSERT_EQ(send(), Ok);
        ASSERT_TRUE(serial.isOpen());
        vanish();
        const Result first = send();
        EXPECT_TRUE(first == Result::RunTimeError(errnum::DeviceLost) ||
                    first == Result::RunTimeError(errnum::PortNotOpen) ||
                    (cp290 && first == NoResponse))
            << first;
        EXPECT_EQ(app.link.portError, errnum::DeviceNotFound);
        EXPECT_EQ(send(), cp290 ? Result(NoResponse) : Result::RunTimeError(errnum::PortNotOpen));
        EXPECT_FALSE(serial.isOpen());
        sim.reset();
        Session(app).close();
        app.link.portError = 0;
        ui.boxes.clear();
    }
}

// The device goes and comes back on the same path before the next command: that command opens it
// afresh and succeeds.
TEST_F(VanishingDevice, BackBeforeTheNextCommandIsOpenedAfresh) {
    app.state.shortWait = 5; // a simulator just started may be slow on a busy machine
    startOnLink("cm11a");
    ASSERT_EQ(cm11aSend(0, 0, 2, -1), Ok);
    vanish();
    startOnLink("cm11a");
    EXPECT_EQ(cm11aSend(0, 0, 3, -1), Ok);
    EXPECT_EQ(app.link.portError, 0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SerialIntegration, MissingDeviceIsReportedWithItsPath) {
    device = "/dev/does-not-exist-domira";
    app.state.interfaceType = CM11A;
    int hours = -1, minutes = -1;
    EXPECT_EQ(cm11aStatus(hours, minutes), Result::RunTimeError(errnum::PortNotOpen));
    EXPECT_EQ(app.link.portError, errnum::DeviceNotFound);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("/dev/does-not-exist-domira"), std::string::npos)
        << ui.boxes[0].text;
}

TEST_F(SerialIntegration, PortWithoutDeviceIsReported) {
    app.state.commPort = 2;
    Session(app).open();
    EXPECT_EQ(app.link.portError, errnum::DeviceNotFound);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("COM2"), std::string::npos) << ui.boxes[0].text;
}

TEST(LineSettingsText, ParsesTheInterfaceSettingsAndRefusesOthers) {
    LineSettingsValue v = ParseLineSettings("600,N,8,1");
    EXPECT_EQ(v.baud, 600);
    EXPECT_EQ(v.parity, 'N');
    EXPECT_EQ(v.dataBits, 8);
    EXPECT_EQ(v.stopBits, 1);
    EXPECT_EQ(ParseLineSettings("4800, n, 7, 2").dataBits, 7);
    for (const char* bad : {"", "4800", "4800,N,8", "x,N,8,1", "4800,Q,8,1", "4800,N,9,1",
                            "4800,N,8,1.5", "-1,N,8,1", "4800,N,8,1,1"}) {
        SCOPED_TRACE(bad);
        try {
            ParseLineSettings(bad);
            ADD_FAILURE();
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), errnum::BadSettings);
        }
    }
}

} // namespace
} // namespace domira::test
