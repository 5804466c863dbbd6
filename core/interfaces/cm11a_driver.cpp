#include "core/interfaces/cm11a_driver.h"

#include "core/engine/domira.h"
#include "core/interfaces/result_code.h"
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
constexpr int16_t NotReadyResult = ReplyIncomplete;

const char* ReflectionText = "Data Reflection Detected.  Your CommPort\r\n"
                             "is echoing program output; a program\r\n"
                             "upgrade is required.  Please contact\r\n"
                             "the author for availability information.\r\n";

bool IsCP10A(const Domira& app) {
    return app.state.InterfaceType == CP10A;
}

// One more byte into slot 0, without clearing the buffer.
int16_t ReadOne(Domira& app, int16_t waitSeconds) {
    app.link.reply.received = 0;
    app.link.reply.expected = 1;
    return ReadReply(app, waitSeconds);
}

// Header and code, then the interface's checksum (never compared). Returns the result of the
// last of at most four attempts.
int16_t SendAddress(Domira& app, int addressByte) {
    for (int attempts = 0;;) {
        StartReply(app, 1);
        WriteByte(app, AddressHeader);
        WriteByte(app, addressByte);
        int16_t rc = ReadReply(app, app.state.ShortWait);
        if (rc == Ok || ++attempts >= AddressAttempts)
            return rc;
    }
}

// Where the status reply starts in the buffer: 1 when the port echoed the request byte.
int EchoOffset(Domira& app, int16_t& rc) {
    int first = app.link.reply.bytes[0];
    if (first != CM11AStatusRequest && first != CP10AStatusRequest)
        return 0;
    rc = ReadOne(app, EchoWaitSeconds);
    if (app.link.reply.received == 1)
        return 1;
    // Nothing more came: the first byte was the reply's own. A port error stays the result.
    if (rc == NoResponse)
        rc = Ok;
    return 0;
}

void TakeStatus(Domira& app, int offset, int16_t& hours, int16_t& minutes) {
    const auto& reply = app.link.reply.bytes;
    int m = reply[3 + offset];
    int h = reply[4 + offset];
    hours = static_cast<int16_t>(h * 2);
    if (m > 59) {
        ++hours;
        minutes = static_cast<int16_t>(m - 60);
    } else {
        minutes = static_cast<int16_t>(m);
    }
    State& s = app.state;
    if (s.MonitoredHouseCode != -1)
        return;
    s.MonitoredHouseCode = static_cast<int16_t>(reply[7 + offset] & 0xF0);
    if (IsCP10A(app))
        s.CP10AStatusValue = reply[8 + offset];
}

int16_t StatusRequest(Domira& app, bool setPcClock, int16_t& hours, int16_t& minutes) {
    OpenPort(app);
    StartReply(app, IsCP10A(app) ? 15 : 14);
    WriteByte(app, IsCP10A(app) ? CP10AStatusRequest : CM11AStatusRequest);
    if (int16_t rc = ReadReply(app, app.state.WaitTime); rc != Ok)
        return rc;
    int16_t rc = Ok;
    int offset = EchoOffset(app, rc);
    if (rc != Ok)
        return rc;
    TakeStatus(app, offset, hours, minutes);
    if (setPcClock)
        rc = SetPcTime(app, hours, minutes);
    if (offset == 1)
        app.platform.ui.messageBox(ReflectionText, "Domira ~ PROBLEM", MsgIcon::Information,
                                   MsgButtons::Ok);
    return rc;
}

int16_t SetClock(Domira& app) {
    const State& s = app.state;
    // Without the learnt values there is nothing valid to send back.
    if (s.MonitoredHouseCode == -1 || (IsCP10A(app) && s.CP10AStatusValue == -1))
        return StatusUnknown;
    OpenPort(app);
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
    return ReadReply(app, app.state.ShortWait);
}

int16_t SendDirect(Domira& app, int16_t house, int16_t unit, int16_t cmd, int16_t level) {
    OpenPort(app);
    int16_t u = unit == -1 ? 0 : unit;
    int header = (cmd == 4 || cmd == 5) ? CM11AFunctionHeader(level) : 6;
    int address = CM11AAddressByte(app.link.houseCodes, CheckedIndex(house, "house"),
                                   CheckedIndex(u, "unit"));
    if (int16_t rc = SendAddress(app, address); rc != Ok)
        return rc;
    WriteByte(app, Acknowledge);
    if (int16_t rc = ReadOne(app, app.state.WaitTime); rc != Ok)
        return rc;
    if (app.link.reply.bytes[0] != InterfaceReady)
        return NotReadyResult;
    WriteByte(app, header);
    WriteByte(app, app.link.houseCodes[house] + cmd);
    if (int16_t rc = ReadOne(app, app.state.WaitTime); rc != Ok)
        return rc;
    WriteByte(app, Acknowledge);
    // The ready byte comes once the X10 transmission on the power line is done.
    return ReadOne(app, app.state.LongWait);
}

} // namespace

int16_t Cm11aSend(Domira& app, int16_t house, int16_t unit, int16_t cmd, int16_t level) {
    // A device that fails or vanishes ends the command with the error's number as its result,
    // as the clock operations do, so that the command gets its outcome. A fault of the caller
    // (an index or byte out of range) stays an unexpected failure.
    try {
        return SendDirect(app, house, unit, cmd, level);
    } catch (const RunError& e) {
        if (e.number() == errnum::InvalidArgument)
            throw;
        return static_cast<int16_t>(e.number());
    }
}

int16_t Cm11aReadStatus(Domira& app, bool setPcClock, int16_t& hours, int16_t& minutes) {
    try {
        return StatusRequest(app, setPcClock, hours, minutes);
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
}

int16_t Cm11aSetClock(Domira& app) {
    try {
        return SetClock(app);
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
}

} // namespace domira
