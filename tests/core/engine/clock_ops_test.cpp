#include "core/drivers/result.h"
#include "monitor_world.h"

#include "core/engine/clock_ops.h"
#include "core/engine/status_panels.h"

#include <gtest/gtest.h>

namespace domira::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A CM11A (14 bytes) or CP10A (15 bytes) status reply with the given clock bytes.
Bytes StatusReply(int interfaceType, uint8_t minuteByte, uint8_t halfHours) {
    Bytes reply(interfaceType == CP10A ? 15 : 14, 0);
    reply[3] = minuteByte;
    reply[4] = halfHours;
    reply[7] = 0x60;
    return reply;
}

// A CP290 clock reply: status 1 (no power failure) and a correct checksum.
Bytes CP290ClockReply(uint8_t hours, uint8_t minutes) {
    Bytes reply{0, 0, 0, 0, 0, 0, 1, minutes, hours, 0x04, 0x60, 0};
    reply[11] = static_cast<uint8_t>((reply[7] + reply[8] + reply[9] + reply[10]) & 0xFF);
    return reply;
}

// The interface's clock as the given hours and minutes, in the reply of its model.
void ScriptClockReply(MonitorWorld& w, int hours, int minutes) {
    int type = w.app.state.interfaceType;
    if (type == CP290) {
        w.serial.expect({0xFF, 0x04},
                        CP290ClockReply(static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes)),
                        20);
        return;
    }
    auto minuteByte = static_cast<uint8_t>(minutes + (hours % 2 ? 60 : 0));
    w.serial.expect({type == CP10A ? uint8_t{0x6B} : uint8_t{0x8B}},
                    StatusReply(type, minuteByte, static_cast<uint8_t>(hours / 2)), 20);
}

struct RefreshCase {
    int interfaceType;
    int hours, minutes;
    std::string panel;
};

TEST(ClockRefresh, ShowsTheInterfaceTimeInPanelTwo) {
    const std::vector<RefreshCase> cases = {
        {CM11A, 0, 5, "CM11A Clock: 12:05 AM"},  {CP290, 13, 30, "CP290 Clock: 1:30 PM"},
        {CP290, 12, 0, "CP290 Clock: 12:00 PM"}, {CP10A, 23, 59, "CP10A Clock: 11:59 PM"},
        {CM11A, 15, 15, "CM11A Clock: 3:15 PM"}, {CM11A, 11, 59, "CM11A Clock: 11:59 AM"},
        {CP290, 0, 0, "CP290 Clock: 12:00 AM"},  {CP290, 9, 7, "CP290 Clock: 9:07 AM"},
    };
    for (const auto& c : cases) {
        MonitorWorld w(c.interfaceType);
        ScriptClockReply(w, c.hours, c.minutes);
        Result rc = RefreshInterfaceClock(w.app);
        EXPECT_EQ(rc, Ok) << c.panel;
        EXPECT_EQ(w.app.status.panel(2), c.panel);
        EXPECT_EQ(w.ui.textsOf(2).front(), InterfaceName(c.interfaceType) + " Clock: ");
    }
}

TEST(ClockRefresh, AFailedReadLeavesTheNameAndClock) {
    for (int type : {CP290, CM11A, CP10A}) {
        MonitorWorld w(type);
        w.app.status.setPanel(2, "CM11A Clock: 9:00 AM");
        Result rc = RefreshInterfaceClock(w.app);
        EXPECT_EQ(rc, NoResponse);
        EXPECT_EQ(w.app.status.panel(2), InterfaceName(type) + " Clock: ");
    }
}

TEST(ClockRefresh, AClockOutOfRangeIsARunTimeError) {
    struct Case {
        int interfaceType;
        Bytes reply;
    };
    const std::vector<Case> cases = {
        {CP290, CP290ClockReply(24, 0)},      {CP290, CP290ClockReply(7, 60)},
        {CP290, CP290ClockReply(255, 255)},   {CM11A, StatusReply(CM11A, 5, 12)}, // 24:05
        {CM11A, StatusReply(CM11A, 255, 11)}, // 23 plus 195 minutes
        {CP10A, StatusReply(CP10A, 130, 3)},  // 7:70
    };
    for (const auto& c : cases) {
        MonitorWorld w(c.interfaceType);
        if (c.interfaceType == CP290)
            w.serial.expect({0xFF, 0x04}, c.reply, 20);
        else
            w.serial.expect({c.interfaceType == CP10A ? uint8_t{0x6B} : uint8_t{0x8B}}, c.reply,
                            20);
        Result rc = RefreshInterfaceClock(w.app);
        EXPECT_EQ(rc, Result::RunTimeError(errnum::InvalidArgument));
        EXPECT_EQ(w.app.status.panel(2), InterfaceName(c.interfaceType) + " Clock: ");
    }
}

TEST(ClockRefresh, AnUnusablePortIsRefusedWithoutTouchingThePanel) {
    MonitorWorld w(CM11A);
    ShowInterfaceInClockPanel(w.app);
    w.app.link.portError = errnum::DeviceNotFound;
    w.ui.panelTexts.clear();
    Result rc = RefreshInterfaceClock(w.app);
    EXPECT_EQ(rc, PortProblem);
    EXPECT_EQ(w.app.status.panel(2), "CM11A");
    EXPECT_TRUE(w.ui.panelTexts.empty());
    EXPECT_TRUE(w.serial.writtenBytes().empty());
}

// --- synchronising the interface clock ----------------------------------------------------

TEST(ClockSync, ASuccessfulSettingQueuesARefreshLast) {
    MonitorWorld w(CM11A);
    w.app.link.monitoredHouseCode = 0x60;
    w.serial.expect({0x60}, {0x21}, 10); // the checksum after the set-clock message
    w.app.commandQueue.append("~A~1~ON");
    Result rc = SyncInterfaceClock(w.app);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(w.serial.writtenBytes().front(), 0x9B);
    EXPECT_EQ(w.app.status.panel(2), "CM11A Clock: ");
    EXPECT_EQ(w.queue(), (std::vector<std::string>{"~A~1~ON", "REFRESHCLOCK"}));
}

TEST(ClockSync, ACP290IsSetAtTheNextMinuteThenRefreshed) {
    MonitorWorld w(CP290);
    w.serial.onWrite = [&](uint8_t) {
        // The set-clock message is the preamble and five bytes; the acknowledgement follows.
        if (w.serial.writtenBytes().size() == 21)
            w.serial.arrive(Bytes(7, 0), 20);
    };
    Result rc = SyncInterfaceClock(w.app);
    EXPECT_EQ(rc, Ok);
    EXPECT_EQ(w.serial.writtenBytes()[16], 0x02);
    EXPECT_EQ(w.queue(), std::vector<std::string>{"REFRESHCLOCK"});
}

TEST(ClockSync, AFailedSettingQueuesNothing) {
    struct Case {
        const char* what;
        int monitoredHouseCode;
        Result rc;
    };
    const std::vector<Case> cases = {{"house code not learnt", -1, StatusUnknown},
                                     {"silent interface", 0x60, NoResponse}};
    for (const auto& c : cases) {
        MonitorWorld w(CM11A);
        w.app.link.monitoredHouseCode = c.monitoredHouseCode;
        w.app.commandQueue.append("~A~1~ON");
        Result rc = SyncInterfaceClock(w.app);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(w.app.status.panel(2), "CM11A Clock: ") << c.what;
        EXPECT_EQ(w.queue(), std::vector<std::string>{"~A~1~ON"}) << c.what;
    }
}

TEST(ClockSync, AnUnusablePortIsRefused) {
    MonitorWorld w(CM11A);
    w.app.link.monitoredHouseCode = 0x60;
    w.app.link.portError = errnum::DeviceNotFound;
    Result rc = SyncInterfaceClock(w.app);
    EXPECT_EQ(rc, PortProblem);
    EXPECT_TRUE(w.ui.panelTexts.empty());
    EXPECT_TRUE(w.serial.writtenBytes().empty());
    EXPECT_TRUE(w.queue().empty());
}

} // namespace
} // namespace domira::test
