#include "core/interfaces/cp290_driver.h"

#include "core/engine/domira.h"
#include "core/interfaces/result_code.h"
#include "core/interfaces/serial_link.h"
#include "core/x10/code_tables.h"
#include "platform/run_error.h"

#include <string>

namespace domira {

namespace {

constexpr int DirectCommand = 0x01;
constexpr int SetClockCommand = 0x02;
constexpr int ClockRequest = 0x04;
constexpr int DirectReplyLength = 19;
constexpr int ClockReplyLength = 12;
constexpr int SetClockReplyLength = 7;
constexpr int FinalWaitStepMs = 50;

// Level in the high four bits: dim sends 15 - level, codes 6 and 7 the level, 0 to 4 nothing.
int FunctionByte(int16_t Cmd, int16_t Level) {
    if (Cmd >= 0 && Cmd <= 4)
        return Cmd;
    int level = Level == -1 ? 0 : Level;
    int high = Cmd == 5 ? 15 - level : level;
    return Cmd + ((high * 16) & 0xF0);
}

struct UnitBytes {
    int units9to16 = 0;
    int units1to8 = 0;
};

// One unit as a bitmap; a command without a unit addresses unit 2.
UnitBytes UnitBitmap(int16_t Unit) {
    int u = CheckedIndex(Unit == -1 ? 1 : Unit, "unit");
    UnitBytes b;
    if (u < 8)
        b.units1to8 = 1 << (7 - u);
    else
        b.units9to16 = 1 << (15 - u);
    return b;
}

int16_t SendDirect(Domira& app, int16_t House, int16_t Unit, int16_t Cmd, int16_t Level) {
    OpenPort(app);
    StartReply(app, DirectReplyLength);
    int function = FunctionByte(Cmd, Level);
    UnitBytes units = UnitBitmap(Unit);
    int house = app.link.houseCodes[CheckedIndex(House, "house")];
    int checksum = (function + units.units9to16 + units.units1to8 + house) & 0xFF;
    SendCp290Sync(app);
    for (int b : {DirectCommand, function, house, units.units9to16, units.units1to8, checksum})
        WriteByte(app, b);
    if (int16_t rc = ReadReply(app, app.state.WaitTime); rc != Ok)
        return rc;
    // The reply is the 7-byte acknowledgement and the 12-byte report; only the report has a sum.
    app.link.reply.checksumStart = 14;
    return Cp290ChecksumOk(app) ? Ok : ChecksumMismatch;
}

int DayBitmap(int16_t DayOfWeek) {
    if (DayOfWeek < 1 || DayOfWeek > 7)
        throw RunError(errnum::InvalidArgument,
                       "Invalid day of the week " + std::to_string(DayOfWeek));
    return DayOfWeek == 1 ? 0x40 : 1 << (DayOfWeek - 2);
}

// Waits, processing no events, until the seconds of the PC clock no longer read 59.
LocalDateTime WaitOutSecond59(Clock& clock) {
    LocalDateTime t = clock.now();
    while (t.second == 59) {
        int toNext = 1000 - t.millisecond;
        clock.sleepMs(toNext < FinalWaitStepMs ? toNext : FinalWaitStepMs);
        t = clock.now();
    }
    return t;
}

} // namespace

int16_t Cp290Send(Domira& app, int16_t house, int16_t unit, int16_t cmd, int16_t level) {
    try {
        return SendDirect(app, house, unit, cmd, level);
    } catch (const RunError&) {
        return NoResponse;
    }
}

int16_t Cp290ReadStatus(Domira& app, bool setPcClock, int16_t& dayOfWeek, int16_t& hours,
                        int16_t& minutes) {
    try {
        OpenPort(app);
        StartReply(app, ClockReplyLength);
        SendCp290Sync(app);
        WriteByte(app, ClockRequest);
        if (int16_t rc = ReadReply(app, app.state.ShortWait); rc != Ok)
            return rc;
        app.link.reply.checksumStart = 7;
        if (!Cp290ChecksumOk(app))
            return ChecksumMismatch;
        const auto& reply = app.link.reply.bytes;
        if (reply[6] == 0)
            return InterfacePowerfail;
        hours = reply[8];
        minutes = reply[7];
        dayOfWeek = reply[9];
        return setPcClock ? SetPcTime(app, hours, minutes) : int16_t{Ok};
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
}

int16_t Cp290SetClock(Domira& app, int16_t dayOfWeek, int16_t hours, int16_t minutes) {
    try {
        OpenPort(app);
        StartReply(app, SetClockReplyLength);
        int days = DayBitmap(dayOfWeek);
        int checksum = (days + minutes + hours) & 0xFF;
        SendCp290Sync(app);
        for (int b : {SetClockCommand, int{minutes}, int{hours}, days, checksum})
            WriteByte(app, b);
        // The acknowledgement carries no checksum; its arrival in full is the success.
        return ReadReply(app, app.state.ShortWait);
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
}

int16_t Cp290SyncClock(Domira& app) {
    Clock& clock = app.platform.clock;
    try {
        // Opened now, so that the settle second is spent before the minute starts, not after.
        OpenPort(app);
        int shown = -1;
        LocalDateTime t = clock.now();
        while (t.second < 59) {
            int n = 60 - t.second;
            if (n != shown) {
                shown = n;
                app.status.setPanel(1, "Synchronizing CP290 Clock, Waiting " + std::to_string(n) +
                                           " Seconds");
                app.platform.pump.processEvents();
            } else {
                app.platform.pump.waitForEvents(1000 - t.millisecond);
            }
            t = clock.now();
        }
        // The CP290 clock has no seconds: its minute must start with the PC's.
        t = WaitOutSecond59(clock);
        int16_t day = static_cast<int16_t>(t.weekday);
        int16_t hours = static_cast<int16_t>(t.hour);
        int16_t minutes = static_cast<int16_t>(t.minute);
        return Cp290SetClock(app, day, hours, minutes);
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
}

} // namespace domira
