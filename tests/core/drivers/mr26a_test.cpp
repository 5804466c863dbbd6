// The MR26A: its five-byte frames cut from the stream (resynchronising on D5), and the receiver
// at work beside the interface as the W800RF32A is: 9600 baud, heard, repeats as one event, lost
// and back.
#include "core/drivers/mr26a/mr26a_protocol.h"
#include "core/engine/rf_receiver.h"
#include "platform/fake/fake_serial.h"
#include "tests/support/app_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;

// D5 AA, the two code bytes of a standard RF command, AD.
const Bytes C3On = {0xD5, 0xAA, 0x40, 0x08, 0xAD};
const Bytes A1Off = {0xD5, 0xAA, 0x60, 0x20, 0xAD};

struct FrameCase {
    const char* what;
    Bytes stream;
    std::vector<std::string> heard;
    int dropped;
};

TEST(Mr26aFrames, AreCutFromTheStreamResynchronisingOnD5) {
    const FrameCase cases[] = {
        {"C3 ON", C3On, {"RF~C~3~ON~"}, 0},
        {"two back to back",
         {0xD5, 0xAA, 0x40, 0x08, 0xAD, 0xD5, 0xAA, 0x60, 0x20, 0xAD},
         {"RF~C~3~ON~", "RF~A~1~OFF~"},
         0},
        {"noise before the header",
         {0x00, 0x13, 0xAD, 0xD5, 0xAA, 0x40, 0x08, 0xAD},
         {"RF~C~3~ON~"},
         3},
        {"a frame cut short, then a whole one",
         {0xD5, 0xAA, 0x40, 0xD5, 0xAA, 0x60, 0x20, 0xAD},
         {"RF~A~1~OFF~"},
         3},
        {"a wrong second byte", {0xD5, 0x55, 0xD5, 0xAA, 0x40, 0x08, 0xAD}, {"RF~C~3~ON~"}, 2},
        {"no footer",
         {0xD5, 0xAA, 0x40, 0x08, 0x00, 0xD5, 0xAA, 0x40, 0x08, 0xAD},
         {"RF~C~3~ON~"},
         5},
        {"D5 as a code byte", {0xD5, 0xAA, 0xD5, 0x08, 0xAD}, {}, 5},
        {"house M unit 16 OFF", {0xD5, 0xAA, 0x04, 0x78, 0xAD}, {"RF~M~16~OFF~"}, 0},
        {"B DIM", {0xD5, 0xAA, 0x70, 0x98, 0xAD}, {"RF~B~DIM~"}, 0},
    };
    for (const FrameCase& c : cases) {
        mr26a::Deframer d;
        std::vector<std::string> heard;
        int dropped = 0;
        for (uint8_t b : c.stream) {
            auto r = d.push(b);
            dropped += r.dropped;
            if (r.message)
                heard.push_back(rf::RfText(*r.message));
        }
        dropped += d.gap().dropped;
        EXPECT_EQ(heard, c.heard) << c.what;
        EXPECT_EQ(dropped, c.dropped) << c.what;
    }
}

// An MR26A on a scripted serial port beside the application.
struct Mr26aWorld : test::AppWorld {
    fake::FakeSerial rfSerial{world};
    RfReceiver receiver{app, rfSerial};
    std::vector<std::string> heard;

    Mr26aWorld() {
        app.state.logIncomingTransmissions = true;
        app.status.observeTraffic(
            [this](const std::string&, const std::string& text) { heard.push_back(text); });
        EXPECT_TRUE(receiver.start({"MR26A", "/dev/ttyUSB2"}));
    }
    void send(const Bytes& bytes) {
        rfSerial.arrive(bytes);
        world.advance(10);
    }
    int logCount(const std::string& part) const {
        const auto& lines = app.transmissionLog.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

TEST(Mr26aReceiver, OpensAt9600AsksNothingAndHears) {
    Mr26aWorld w;
    EXPECT_EQ(w.rfSerial.settings(), "9600,N,8,1");
    EXPECT_EQ(w.logCount("RF receiver MR26A on /dev/ttyUSB2"), 1);
    EXPECT_TRUE(w.rfSerial.writtenBytes().empty());
    w.send(C3On);
    EXPECT_EQ(w.heard, std::vector<std::string>{"RF~C~3~ON~"});
    EXPECT_EQ(w.app.status.label(), "RF~C~3~ON~");
}

TEST(Mr26aReceiver, RepeatsOfOneCommandAreOneEvent) {
    Mr26aWorld w;
    for (int i = 0; i < 5; ++i) {
        w.send(C3On);
        w.world.advance(80);
    }
    w.send(A1Off);
    EXPECT_EQ(w.heard, (std::vector<std::string>{"RF~C~3~ON~", "RF~A~1~OFF~"}));
}

TEST(Mr26aReceiver, ALostPortComesBack) {
    Mr26aWorld w;
    w.rfSerial.disappear();
    w.world.advance(RfReceiver::WatchMs + 10);
    EXPECT_FALSE(w.receiver.listening());
    EXPECT_EQ(w.logCount("RF receiver MR26A on /dev/ttyUSB2 lost"), 1);
    w.rfSerial.reappear();
    w.world.advance(RfReceiver::WatchMs + 10);
    EXPECT_TRUE(w.receiver.listening());
    EXPECT_EQ(w.logCount("is back"), 1);
    EXPECT_EQ(w.rfSerial.settings(), "9600,N,8,1");
    w.send(C3On);
    EXPECT_EQ(w.heard, std::vector<std::string>{"RF~C~3~ON~"});
}

} // namespace
} // namespace domira
