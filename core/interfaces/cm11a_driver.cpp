#include "core/interfaces/cm11a_driver.h"

#include "core/engine/domira.h"
#include "core/interfaces/serial_link.h"
#include "core/x10/code_tables.h"
#include "platform/run_error.h"

#include <string>

namespace domira {

namespace {

constexpr int AddressHeader = 0x04;
constexpr int Acknowledge = 0x00;
constexpr int InterfaceReady = 0x55;
constexpr int AddressAttempts = 4;
constexpr int CM11AStatusRequest = 0x8B;
constexpr int CP10AStatusRequest = 0x6B;
constexpr int16_t EchoWaitSeconds = 2;
// The interface did not report itself ready after the address, so the command was not sent.
// Like a reply cut short, the exchange never completed.
constexpr int16_t NotReadyResult = 98;
constexpr int16_t UnknownHouseCodeResult = 95;

const char* ReflectionText = "Data Reflection Detected.  Your CommPort\r\n"
                             "is echoing program output; a program\r\n"
                             "upgrade is required.  Please contact\r\n"
                             "the author for availability information.\r\n";

bool IsCP10A(const Domira& app) {
    return app.state.InterfaceType == CP10A;
}

// One more byte into slot 0, without clearing the buffer.
void ReadOne(Domira& app, int16_t& rc, int16_t waitSeconds) {
    app.link.ReceivedCount = 0;
    app.link.ExpectedCount = 1;
    CommPort_READ(app, rc, waitSeconds);
}

// Header and code, then the interface's checksum (never compared). False when the address
// exchange failed four times; rc then holds the last failure.
bool SendAddress(Domira& app, int16_t& rc, int addressByte) {
    for (int attempts = 0;;) {
        rc = 0;
        StartReply(app, 1);
        WriteByte(app, AddressHeader);
        WriteByte(app, addressByte);
        CommPort_READ(app, rc, app.state.ShortWait);
        if (rc == 0)
            return true;
        if (++attempts >= AddressAttempts)
            return false;
    }
}

// Where the status reply starts in the buffer: 1 when the port echoed the request byte.
int EchoOffset(Domira& app, int16_t& rc) {
    int first = app.link.ResponseBuffer[0];
    if (first != CM11AStatusRequest && first != CP10AStatusRequest)
        return 0;
    ReadOne(app, rc, EchoWaitSeconds);
    if (app.link.ReceivedCount == 1)
        return 1;
    // Nothing more came: the first byte was the reply's own. A port error stays the result.
    if (rc == 99)
        rc = 0;
    return 0;
}

void TakeStatus(Domira& app, int offset, int16_t& InterfaceHours, int16_t& InterfaceMinutes) {
    const auto& reply = app.link.ResponseBuffer;
    int m = reply[3 + offset];
    int h = reply[4 + offset];
    InterfaceHours = static_cast<int16_t>(h * 2);
    if (m > 59) {
        ++InterfaceHours;
        InterfaceMinutes = static_cast<int16_t>(m - 60);
    } else {
        InterfaceMinutes = static_cast<int16_t>(m);
    }
    State& s = app.state;
    if (s.MonitoredHouseCode != -1)
        return;
    s.MonitoredHouseCode = static_cast<int16_t>(reply[7 + offset] & 0xF0);
    if (IsCP10A(app))
        s.CP10AStatusValue = reply[8 + offset];
}

void StatusRequest(Domira& app, int16_t& rc, bool SyncFlag, int16_t& InterfaceHours,
                   int16_t& InterfaceMinutes) {
    CommPort_OPEN(app);
    StartReply(app, IsCP10A(app) ? 15 : 14);
    WriteByte(app, IsCP10A(app) ? CP10AStatusRequest : CM11AStatusRequest);
    CommPort_READ(app, rc, app.state.WaitTime);
    if (rc != 0)
        return;
    int offset = EchoOffset(app, rc);
    if (rc != 0)
        return;
    TakeStatus(app, offset, InterfaceHours, InterfaceMinutes);
    if (SyncFlag)
        Set_PC_Time(app, rc, InterfaceHours, InterfaceMinutes);
    if (offset == 1)
        app.platform.ui.messageBox(ReflectionText, "Domira ~ PROBLEM", MsgIcon::Information,
                                   MsgButtons::Ok);
}

void SetClock(Domira& app, int16_t& rc) {
    const State& s = app.state;
    // Without the learnt values there is nothing valid to send back.
    if (s.MonitoredHouseCode == -1 || (IsCP10A(app) && s.CP10AStatusValue == -1)) {
        rc = UnknownHouseCodeResult;
        return;
    }
    CommPort_OPEN(app);
    LocalDateTime now = app.platform.clock.now();
    int dayMask = 1 << (now.weekday - 1);
    int yearDay = now.yearDay;
    if (yearDay >= 256) {
        dayMask += 0x80;
        yearDay -= 256;
    }
    int minute = now.minute + (now.hour % 2 == 1 ? 60 : 0);
    WriteByte(app, IsCP10A(app) ? 0x7B : 0x9B);
    for (int b : {now.second, minute, now.hour / 2, yearDay, dayMask, int{s.MonitoredHouseCode}})
        WriteByte(app, b);
    if (IsCP10A(app))
        WriteByte(app, s.CP10AStatusValue);
    // The interface's checksum; not compared, and not acknowledged.
    StartReply(app, 1);
    CommPort_READ(app, rc, app.state.ShortWait);
}

void SendDirect(Domira& app, int16_t& rc, int16_t House, int16_t Unit, int16_t Cmd, int16_t Level) {
    CommPort_OPEN(app);
    int16_t unit = Unit == -1 ? 0 : Unit;
    int header = (Cmd == 4 || Cmd == 5) ? CM11AFunctionHeader(Level) : 6;
    int address = CM11AAddressByte(app.HouseCodeTable, CheckedIndex(House, "house"),
                                   CheckedIndex(unit, "unit"));
    if (!SendAddress(app, rc, address))
        return;
    WriteByte(app, Acknowledge);
    ReadOne(app, rc, app.state.WaitTime);
    if (rc != 0)
        return;
    if (app.link.ResponseBuffer[0] != InterfaceReady) {
        rc = NotReadyResult;
        return;
    }
    WriteByte(app, header);
    WriteByte(app, app.HouseCodeTable[House] + Cmd);
    ReadOne(app, rc, app.state.WaitTime);
    if (rc != 0)
        return;
    WriteByte(app, Acknowledge);
    // The ready byte comes once the X10 transmission on the power line is done.
    ReadOne(app, rc, app.state.LongWait);
}

} // namespace

void CM11A_Send_Direct(Domira& app, int16_t& rc, int16_t& House, int16_t& Unit, int16_t& Cmd,
                       int16_t& Level) {
    rc = 0;
    // A device that fails or vanishes ends the command with the error's number as its result,
    // as the clock operations do, so that the command gets its outcome. A fault of the caller
    // (an index or byte out of range) stays an unexpected failure.
    try {
        SendDirect(app, rc, House, Unit, Cmd, Level);
    } catch (const RunError& e) {
        if (e.number() == errnum::InvalidArgument)
            throw;
        rc = static_cast<int16_t>(e.number());
    }
}

void CM11A_Status_Request(Domira& app, int16_t& rc, bool SyncFlag, int16_t& InterfaceHours,
                          int16_t& InterfaceMinutes) {
    rc = 0;
    try {
        StatusRequest(app, rc, SyncFlag, InterfaceHours, InterfaceMinutes);
    } catch (const RunError& e) {
        rc = static_cast<int16_t>(e.number());
    }
}

void CM11A_Set_Clock(Domira& app, int16_t& rc) {
    rc = 0;
    try {
        SetClock(app, rc);
    } catch (const RunError& e) {
        rc = static_cast<int16_t>(e.number());
    }
}

} // namespace domira
