#include "core/interfaces/cp290_driver.h"

#include "core/engine/domira.h"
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

void SendDirect(Domira& app, int16_t& rc, int16_t House, int16_t Unit, int16_t Cmd, int16_t Level) {
    CommPort_OPEN(app);
    StartReply(app, DirectReplyLength);
    int function = FunctionByte(Cmd, Level);
    UnitBytes units = UnitBitmap(Unit);
    int house = app.HouseCodeTable[CheckedIndex(House, "house")];
    int checksum = (function + units.units9to16 + units.units1to8 + house) & 0xFF;
    CP290_Send_Sync(app);
    for (int b : {DirectCommand, function, house, units.units9to16, units.units1to8, checksum})
        WriteByte(app, b);
    CommPort_READ(app, rc, app.state.WaitTime);
    if (rc != 0)
        return;
    // The reply is the 7-byte acknowledgement and the 12-byte report; only the report has a sum.
    app.link.ChecksumStart = 14;
    bool ok = false;
    CP290_Verify_Checksum(app, ok);
    if (!ok)
        rc = 97;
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

void CP290_Send_Direct(Domira& app, int16_t& rc, int16_t& House, int16_t& Unit, int16_t& Cmd,
                       int16_t& Level) {
    rc = 0;
    try {
        SendDirect(app, rc, House, Unit, Cmd, Level);
    } catch (const RunError&) {
        rc = 99;
    }
}

void CP290_Get_Base_House_Code(Domira& app, int16_t& rc, bool SyncFlag, int16_t& CP290DayOfWeek,
                               int16_t& CP290Hours, int16_t& CP290Minutes) {
    rc = 0;
    try {
        CommPort_OPEN(app);
        StartReply(app, ClockReplyLength);
        CP290_Send_Sync(app);
        WriteByte(app, ClockRequest);
        CommPort_READ(app, rc, app.state.ShortWait);
        if (rc != 0)
            return;
        app.link.ChecksumStart = 7;
        bool ok = false;
        CP290_Verify_Checksum(app, ok);
        if (!ok) {
            rc = 97;
            return;
        }
        const auto& reply = app.link.ResponseBuffer;
        if (reply[6] == 0) {
            rc = 96;
            return;
        }
        CP290Hours = reply[8];
        CP290Minutes = reply[7];
        CP290DayOfWeek = reply[9];
        if (SyncFlag)
            Set_PC_Time(app, rc, CP290Hours, CP290Minutes);
    } catch (const RunError& e) {
        rc = static_cast<int16_t>(e.number());
    }
}

void CP290_Set_Clock(Domira& app, int16_t& rc, int16_t& XComm_DayOfWeek, int16_t& XComm_Hours,
                     int16_t& XComm_Minutes) {
    rc = 0;
    try {
        CommPort_OPEN(app);
        StartReply(app, SetClockReplyLength);
        int days = DayBitmap(XComm_DayOfWeek);
        int checksum = (days + XComm_Minutes + XComm_Hours) & 0xFF;
        CP290_Send_Sync(app);
        for (int b : {SetClockCommand, int{XComm_Minutes}, int{XComm_Hours}, days, checksum})
            WriteByte(app, b);
        // The acknowledgement carries no checksum; its arrival in full is the success.
        CommPort_READ(app, rc, app.state.ShortWait);
    } catch (const RunError& e) {
        rc = static_cast<int16_t>(e.number());
    }
}

void CP290_Sync_Clock(Domira& app, int16_t& rc) {
    rc = 0;
    Clock& clock = app.platform.clock;
    try {
        // Opened now, so that the settle second is spent before the minute starts, not after.
        CommPort_OPEN(app);
        int shown = -1;
        LocalDateTime t = clock.now();
        while (t.second < 59) {
            int n = 60 - t.second;
            if (n != shown) {
                shown = n;
                app.setPanel(1, "Synchronizing CP290 Clock, Waiting " + std::to_string(n) +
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
        CP290_Set_Clock(app, rc, day, hours, minutes);
    } catch (const RunError& e) {
        rc = static_cast<int16_t>(e.number());
    }
}

} // namespace domira
