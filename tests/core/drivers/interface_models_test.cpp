// Every model of the traits table through the program, one row each: what ~A~1~ON puts on its
// link, and what a frame it heard means. The bytes are written out from the models' protocols,
// not taken from the drivers' encoders. A new model needs its row here: the last test says so.
#include "core/drivers/interface_traits.h"
#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/incoming_monitor.h"
#include "core/settings/state.h"
#include "platform/fake/fake_serial.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_usb_device.h"
#include "platform/fake/fake_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;

struct World {
    fake::FakeWorld world;
    fake::FakeUi ui;
    fake::FakeSerial serial{world};
    fake::FakeUsbDevice usb{world};
    LinkTable links;
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    explicit World(int kind) {
        links.add(linkname::Serial, serial);
        links.add(linkname::Usb, usb);
        SetDefaults(app.state, "/nonexistent/domira/");
        app.state.waitTime = 5;
        DeriveWaits(app.state);
        app.state.interfaceType = kind;
        app.state.monopolizeCommPort = true;
        app.state.logIncomingTransmissions = true;
    }
};

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(two);
    }
    return text;
}

// The frames on a port's modem lines, read by the line rule alone: from standby (both high), RTS
// alone is a 1 bit and DTR alone a 0 bit; 40 bits a frame.
std::vector<std::string> FramesOnLines(const std::vector<fake::FakeSerial::Lines>& changes) {
    std::vector<std::string> frames;
    Bytes bits;
    bool fromStandby = false;
    for (const auto& l : changes) {
        if (l.dtr && l.rts) {
            fromStandby = true;
            continue;
        }
        if (!l.dtr && !l.rts) {
            bits.clear();
        } else if (fromStandby) {
            bits.push_back(l.rts ? 1 : 0);
        } else {
            ADD_FAILURE() << "a bit that did not start from standby";
        }
        fromStandby = false;
        if (bits.size() == 40) {
            Bytes frame(5, 0);
            for (size_t i = 0; i < 40; ++i)
                frame[i / 8] = static_cast<uint8_t>(frame[i / 8] << 1 | bits[i]);
            frames.push_back(Hex(frame));
            bits.clear();
        }
    }
    return frames;
}

// What a command's exchange with the link left: serial bytes, USB frames (joined by " | "), or
// the frames on the modem lines.
std::string OnTheLink(World& w) {
    if (!w.serial.lineChanges().empty()) {
        std::string text;
        for (const std::string& f : FramesOnLines(w.serial.lineChanges()))
            text += (text.empty() ? "" : " | ") + f;
        return text;
    }
    if (!w.usb.sent().empty()) {
        std::string text;
        for (const Bytes& f : w.usb.sent())
            text += (text.empty() ? "" : " | ") + Hex(f);
        return text;
    }
    return Hex(w.serial.writtenBytes());
}

struct ModelCase {
    const char* name;
    // The replies the model gives to ~A~1~ON.
    std::function<void(World&)> scriptOn;
    std::string onTheLink;
    // A frame it hears arriving, and the label that tells it; none for a model that hears
    // nothing.
    std::function<void(World&)> hear;
    std::string heard;
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string Sync16 = "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF";
const std::string A1On5Times = "D5 AA 60 00 AD | D5 AA 60 00 AD | D5 AA 60 00 AD | "
                               "D5 AA 60 00 AD | D5 AA 60 00 AD";

// The CM11A's handshake: a checksum for each pair, then ready (55) for the acknowledgement.
void Cm11aScript(World& w) {
    w.serial.expect({0x04, 0x66}, {0x6A}, 10);
    w.serial.expect({0x00}, {0x55}, 10);
    w.serial.expect({0x06, 0x62}, {0x68}, 10);
    w.serial.expect({0x00}, {0x55}, 10);
}
// A poll (5A); after our answer (C3) the upload: size 3, mask 02, A1 and A ON.
void Cm11aPoll(World& w) {
    w.serial.expect({0xC3}, {0x03, 0x02, 0x66, 0x62}, 5);
    w.serial.arrive({0x5A});
}

const ModelCase Cases[] = {
    {"CP290",
     [](World& w) {
         // Its acknowledgement: six FF and a status byte, then the report of what it sent.
         Bytes reply(19, 0xFF);
         reply[14] = 0x62;
         reply[15] = 0x00;
         reply[16] = 0x00;
         reply[17] = 0x80;
         reply[18] = 0xE2;
         w.serial.expect({0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}, reply, 20);
     },
     Sync16 + " 01 02 60 00 80 E2",
     [](World& w) {
         w.serial.arrive({0, 0, 0, 0, 0, 0, 0, 0x62, 0x00, 0x80, 0, 0});
     },
     "ON~A 1"},
    {"CM11A", Cm11aScript, "04 66 00 06 62 00", Cm11aPoll, "A~1~A~ON~"},
    {"CP10A", Cm11aScript, "04 66 00 06 62 00", Cm11aPoll, "A~1~A~ON~"},
    {"CM15A",
     [](World& w) {
         w.usb.expect({0x04, 0x66}, {{0x55}}, 10);
         w.usb.expect({0x06, 0x62}, {{0x55}}, 10);
     },
     "04 66 | 06 62",
     // An RF report: 5D, then the standard message's four bytes, each with its complement.
     [](World& w) {
         w.usb.arrive({0x5D, 0x20, 0x60, 0x9F, 0x20, 0xDF});
     },
     "RF~A~1~OFF~"},
    // Its two start-up frames after the open, then the RF message.
    {"CM19A", [](World&) {}, "80 01 00 20 14 | 83 01 00 20 14 | 20 60 9F 00 FF",
     [](World& w) {
         w.usb.arrive({0x20, 0x60, 0x9F, 0x20, 0xDF});
     },
     "RF~A~1~OFF~"},
    {"CM17A", [](World&) {}, A1On5Times, nullptr, ""},
};

class InterfaceModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(InterfaceModel, SendsOnAndTellsWhatItHeard) {
    const ModelCase& c = GetParam();
    const InterfaceTraits* traits = FindTraitsByName(c.name);
    ASSERT_NE(traits, nullptr);
    World w(traits->kind);
    c.scriptOn(w);
    ProcessCommand(w.app, QueuedLine{"~A~1~ON", CommandSource::Program, {}});
    EXPECT_EQ(w.app.status.label(), "~A~1~ON;OK");
    EXPECT_EQ(OnTheLink(w), c.onTheLink);

    EXPECT_EQ(HearsAnything(*traits), c.hear != nullptr);
    if (!c.hear)
        return;
    c.hear(w);
    w.world.advance(1);
    ServeIncoming(w.app);
    EXPECT_EQ(w.app.status.label(), c.heard);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, InterfaceModel, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterfaceModels, EveryRowOfTheTableHasACase) {
    for (const InterfaceTraits& t : AllInterfaceTraits()) {
        bool found = false;
        for (const ModelCase& c : Cases)
            found = found || std::string(c.name) == t.name;
        EXPECT_TRUE(found) << "add a case for the " << t.name << " to this file";
    }
}

} // namespace
} // namespace domira
