// The CM15A and CM19A as the program uses them, on a scripted USB device in virtual time: a
// pulled adapter is the port problem at once and a replug clears it; a start-up that fails is
// reported as a failed open is.
#include "core/drivers/cm19a/cm19a_protocol.h"
#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/incoming_monitor.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_usb_device.h"
#include "platform/fake/fake_world.h"
#include "platform/run_error.h"

#include <gtest/gtest.h>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes Cm19aA1On = {0x20, 0x60, 0x9F, 0x00, 0xFF};
constexpr int Refused = 8020;

class UsbInterfaceTest : public ::testing::Test {
protected:
    fake::FakeWorld world;
    fake::FakeUsbDevice usb{world};
    fake::FakeUi ui;
    LinkTable links{linkname::Usb, usb};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    void use(int model) {
        State& s = app.state;
        s.interfaceType = model;
        s.monopolizeCommPort = true;
        s.waitTime = 5;
        s.shortWait = 2;
        s.longWait = 5;
    }
    // What the model needs to take "~A~1~ON".
    void scriptA1On() {
        if (app.state.interfaceType == CM15A) {
            usb.expect({0x04, 0x66}, {{0x55}}, 10);
            usb.expect({0x06, 0x62}, {{0x55}}, 10);
        }
    }
    std::string run(const std::string& line) {
        ProcessCommand(app, QueuedLine{line, CommandSource::Program, {}});
        return app.status.label();
    }
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& b : ui.boxes)
            texts.push_back(b.title + ": " + b.text);
        return texts;
    }
};

struct Model {
    int kind;
    const char* name;
};
const Model Models[] = {{CM15A, "CM15A"}, {CM19A, "CM19A"}};

TEST_F(UsbInterfaceTest, APulledAdapterIsThePortProblemAtOnceUntilItIsBack) {
    std::vector<bool> answered; // what the hub's availability is told
    app.interfaceObservers.push_back([&](bool a) { answered.push_back(a); });
    for (const Model& m : Models) {
        SCOPED_TRACE(m.name);
        use(m.kind);
        ui.boxes.clear();
        scriptA1On();
        ASSERT_EQ(run("~A~1~ON"), "~A~1~ON;OK");

        answered.clear();
        usb.unplug();
        world.advance(1);
        EXPECT_EQ(app.link.portError, errnum::DeviceLost);
        EXPECT_EQ(answered, std::vector<bool>{false}); // no command needed
        EXPECT_EQ(boxes(), std::vector<std::string>{std::string("Domira ~ ERROR: The ") + m.name +
                                                    " could not be opened: the USB interface "
                                                    "went away"});

        size_t sent = usb.sent().size();
        EXPECT_EQ(run("~A~1~OFF"), "~A~1~OFF;aborted-CommPort Problem");
        EXPECT_EQ(app.x10().send(X10Command{0, 0, x10::On, -1}), PortProblem);
        // The user clears it while the adapter is still away: refused again, and told again.
        app.link.portError = 0;
        EXPECT_EQ(app.x10().send(X10Command{0, 0, x10::On, -1}), PortProblem);
        EXPECT_EQ(app.link.portError, errnum::DeviceLost);
        EXPECT_EQ(ui.boxes.size(), 2u);
        // The polls of a monopolised port look for nothing meanwhile.
        app.x10().open();
        world.advance(1000);
        EXPECT_EQ(usb.sent().size(), sent);
        EXPECT_EQ(ui.boxes.size(), 2u);

        answered.clear();
        usb.replug();
        world.advance(1);
        EXPECT_EQ(app.link.portError, 0);
        EXPECT_EQ(answered, std::vector<bool>{true}); // its start-up went through
        if (m.kind == CM19A) {                        // started afresh
            EXPECT_EQ(usb.sent().back(), Bytes(cm19a::StartupFrames()[1]));
        }
        scriptA1On();
        EXPECT_EQ(run("~A~1~ON"), "~A~1~ON;OK");
        EXPECT_EQ(ui.boxes.size(), 2u);
    }
}

TEST_F(UsbInterfaceTest, PulledDuringACommandItEndsItAndTheNextIsRefused) {
    use(CM15A);
    usb.expect({0x04, 0x66}, {}, 0); // no Ready: the command waits
    usb.unplug(100);
    EXPECT_EQ(run("~A~2~ON"), "~A~2~ON;Error  8005");
    EXPECT_LT(world.nowMs(), 1000);
    EXPECT_EQ(run("~A~2~OFF"), "~A~2~OFF;aborted-CommPort Problem");
    world.advance(1);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(UsbInterfaceTest, BackBeforeTheBoxCouldShowNothingIsTold) {
    use(CM15A);
    app.x10().open();
    usb.unplug();
    usb.replug();
    world.advance(1);
    EXPECT_EQ(app.link.portError, 0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(UsbInterfaceTest, ACm19aWhoseStartFailsIsReportedOnce) {
    struct Case {
        const char* name;
        bool atReplug; // else at the first open
    };
    for (const Case c : {Case{"at the open", false}, Case{"after a replug", true}}) {
        SCOPED_TRACE(c.name);
        fake::FakeUsbDevice device{world};
        LinkTable table{linkname::Usb, device};
        fake::FakeUi boxesUi;
        Platform p{world, world, world, table, boxesUi, world};
        Domira d{p};
        d.state.interfaceType = CM19A;
        d.state.monopolizeCommPort = true;
        if (c.atReplug) {
            d.x10().open();
            device.unplug();
            world.advance(1);
            boxesUi.boxes.clear();
            device.failSends(Refused);
            device.replug();
            world.advance(1);
        } else {
            device.failSends(Refused);
            d.x10().open();
        }
        ASSERT_EQ(boxesUi.boxes.size(), 1u);
        EXPECT_EQ(boxesUi.boxes[0].text,
                  "The CM19A could not be opened: the USB interface did not take the transfer");
        EXPECT_EQ(boxesUi.boxes[0].title, "Domira ~ ERROR");
        EXPECT_EQ(d.link.portError, Refused);

        ProcessCommand(d, QueuedLine{"~A~1~ON", CommandSource::Program, {}});
        EXPECT_EQ(d.status.label(), "~A~1~ON;aborted-CommPort Problem");
        d.x10().open(); // a poll: the start-up is not tried again while the problem stands
        EXPECT_EQ(boxesUi.boxes.size(), 1u);

        // Cleared by the user (as a port change does) with the device taking transfers again:
        // started, then the command.
        device.failSends(0);
        d.link.portError = 0;
        const auto& sent = device.sent();
        const size_t before = sent.size();
        ProcessCommand(d, QueuedLine{"~A~1~ON", CommandSource::Program, {}});
        EXPECT_EQ(d.status.label(), "~A~1~ON;OK");
        ASSERT_EQ(sent.size(), before + 3);
        EXPECT_EQ(sent[before], Bytes(cm19a::StartupFrames()[0]));
        EXPECT_EQ(sent.back(), Cm19aA1On);
    }
}

// A remote sends its button again and again while it is down: one event, whichever
// transceiver hears it. DIM held down keeps dimming.
TEST_F(UsbInterfaceTest, RepeatsOfOneRfMessageAreOneEvent) {
    struct Case {
        const char* name;
        int model;
        Bytes report;
        size_t events;
    };
    const std::vector<Case> cases = {
        {"CM15A C3 ON", CM15A, {0x5D, 0x20, 0x40, 0xBF, 0x08, 0xF7}, 1},
        {"CM19A C3 ON", CM19A, {0x20, 0x40, 0xBF, 0x08, 0xF7}, 1},
        {"CM15A door open", CM15A, {0x5D, 0x29, 0x3F, 0x30, 0x04, 0xFB, 0x00, 0x00}, 1},
        {"CM15A A DIM", CM15A, {0x5D, 0x20, 0x60, 0x9F, 0x98, 0x67}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakeUsbDevice device{world};
        LinkTable table{linkname::Usb, device};
        Platform p{world, world, world, table, ui, world};
        Domira d{p};
        d.state.interfaceType = c.model;
        d.state.monopolizeCommPort = true;
        d.state.logIncomingTransmissions = true;
        std::vector<std::string> heard;
        d.status.observeTraffic(
            [&heard](const std::string&, const std::string& text) { heard.push_back(text); });
        d.x10().open();
        world.advance(1);
        for (int i = 0; i < 5; ++i) {
            device.arrive(c.report);
            world.advance(80);
            while (d.x10().waitingCount() > 0)
                ServeIncoming(d);
        }
        EXPECT_EQ(heard.size(), c.events);
    }
}

} // namespace
} // namespace domira
