#include "core/engine/rf_receiver.h"

#include "core/modules/module_state.h"
#include "platform/fake/fake_serial.h"
#include "tests/support/app_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes C3On = {0x40, 0xBF, 0x08, 0xF7};

// A W800RF32A on a scripted serial port beside the application, listening from the start.
struct ReceiverWorld : test::AppWorld {
    fake::FakeSerial rfSerial{world};
    RfReceiver receiver{app, rfSerial};
    std::vector<std::string> heard;
    std::vector<bool> answered;

    ReceiverWorld() {
        app.state.logIncomingTransmissions = true;
        app.status.observeTraffic(
            [this](const std::string&, const std::string& text) { heard.push_back(text); });
        app.interfaceObservers.push_back([this](bool a) { answered.push_back(a); });
    }
    void start() {
        rfSerial.expect({0xF0, 0x29}, {0x29}, 10);
        ASSERT_TRUE(receiver.start({"W800RF32A", "/dev/ttyUSB1"}));
    }
    // Bytes from the receiver, then the event loop's turns for them.
    void send(const Bytes& bytes, int64_t gapMs = 0) {
        rfSerial.arrive(bytes, 0, gapMs);
        world.advance(static_cast<int64_t>(bytes.size()) * gapMs + 10);
    }
    int logCount(const std::string& part) const {
        const auto& lines = app.transmissionLog.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

TEST(RfReceiver, HearsWhatTheReceiverSends) {
    ReceiverWorld w;
    w.start();
    EXPECT_EQ(w.logCount("RF receiver W800RF32A on /dev/ttyUSB1"), 1);
    w.send(C3On);
    EXPECT_EQ(w.heard, std::vector<std::string>{"RF~C~3~ON~"});
    EXPECT_EQ(w.app.status.label(), "RF~C~3~ON~");
}

// Pulled, failing, or gone before the start: a port problem, tried again every second, and
// heard again once it is back, without a restart.
TEST(RfReceiver, ALostPortIsAPortProblemAndComesBack) {
    struct Case {
        const char* name;
        bool lostAtStart;
    };
    for (const Case& c : {Case{"pulled while open", false}, Case{"away at start", true}}) {
        ReceiverWorld w;
        if (c.lostAtStart) {
            w.rfSerial.disappear();
            w.world.advance(1);
            ASSERT_TRUE(w.receiver.start({"W800RF32A", "/dev/ttyUSB1"})) << c.name;
        } else {
            w.start();
            w.rfSerial.disappear();
            w.world.advance(RfReceiver::WatchMs + 10);
        }
        EXPECT_FALSE(w.receiver.listening()) << c.name;
        EXPECT_EQ(w.logCount(c.lostAtStart ? "could not be opened" : "lost ("), 1) << c.name;
        EXPECT_NE(w.app.status.label().find(";Error 8005"), std::string::npos) << c.name;
        EXPECT_EQ(w.answered, std::vector<bool>{false}) << c.name;
        // Still away after a few tries: said once.
        w.world.advance(5 * RfReceiver::WatchMs);
        EXPECT_EQ(w.logCount("trying again every second"), 1) << c.name;
        w.rfSerial.reappear();
        w.world.advance(RfReceiver::WatchMs + 10);
        EXPECT_TRUE(w.receiver.listening()) << c.name;
        EXPECT_EQ(w.logCount("is back"), 1) << c.name;
        EXPECT_EQ(w.answered, (std::vector<bool>{false, true})) << c.name;
        w.send(C3On);
        EXPECT_EQ(w.heard, std::vector<std::string>{"RF~C~3~ON~"}) << c.name;
    }
}

// Garbage of any length, or a message's bytes trickling in one by one: the receiver goes on,
// hears the next good message, and the dropped bytes are counted in few lines.
TEST(RfReceiver, NoInputEndsIt) {
    ReceiverWorld w;
    w.start();
    Bytes noise;
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<uint8_t>(seed >> 16));
    }
    w.send(noise);
    w.world.advance(500);
    w.heard.clear();
    w.send(C3On);
    EXPECT_EQ(w.heard, std::vector<std::string>{"RF~C~3~ON~"});
    EXPECT_LE(w.logCount("Undecoded transmission"), Domira::NoiseLinesPerWindow);
    EXPECT_GE(w.logCount("bytes dropped"), 1);
    // Frames written a byte at a time, 2 ms apart, for five seconds: each one heard.
    w.heard.clear();
    w.world.advance(2 * rf::RepeatFilter::RepeatMs);
    Bytes trickle;
    for (int i = 0; i < 5000 / 8 / 2; ++i) {
        trickle.insert(trickle.end(), C3On.begin(), C3On.end());
        trickle.insert(trickle.end(), {0x60, 0x9F, 0x20, 0xDF}); // A1 OFF between
    }
    w.send(trickle, 2);
    EXPECT_EQ(w.heard.size(), trickle.size() / 4);
    EXPECT_TRUE(w.receiver.listening());
}

// A remote sends its button again and again while it is down; a sensor sends a burst.
TEST(RfReceiver, RepeatsOfOneMessageAreOneEvent) {
    const Bytes aDim = {0x60, 0x9F, 0x98, 0x67};
    const Bytes doorOpen = {0x3F, 0x30, 0x04, 0xFB};
    struct Case {
        const char* name;
        Bytes frame;
        int copies;
        int64_t apartMs;
        size_t events;
    };
    const std::vector<Case> cases = {
        {"five C3 ON within 0.4 s", C3On, 5, 90, 1},
        {"a button held for three seconds", C3On, 30, 100, 1},
        {"a door sensor's burst", doorOpen, 5, 80, 1},
        {"C3 ON again after a pause", C3On, 2, 1500, 2},
        {"DIM held down dims on", aDim, 5, 90, 5},
    };
    for (const Case& c : cases) {
        ReceiverWorld w;
        w.start();
        for (int i = 0; i < c.copies; ++i) {
            w.send(c.frame);
            w.world.advance(c.apartMs - 10);
        }
        EXPECT_EQ(w.heard.size(), c.events) << c.name;
    }
}

TEST(RfReceiver, SettingsItCannotUse) {
    struct Case {
        RfReceiverSettings settings;
        const char* line; // empty: nothing said
    };
    for (const Case& c :
         {Case{{"", "/dev/ttyUSB1"}, ""}, Case{{"MR99", "/dev/ttyUSB1"}, "is not one Domira knows"},
          Case{{"W800RF32A", ""}, "no Port in [RF]"}}) {
        ReceiverWorld w;
        EXPECT_FALSE(w.receiver.start(c.settings));
        EXPECT_EQ(w.app.transmissionLog.size(), *c.line ? 1u : 0u);
        if (*c.line) {
            EXPECT_EQ(w.logCount(c.line), 1);
        }
    }
}

} // namespace
} // namespace domira
