#include "core/drivers/cp290/cp290_interface.h"

#include "core/drivers/result.h"
#include "core/modules/levels.h"
#include "core/x10/code_tables.h"
#include "core/x10/numeric.h"
#include "platform/run_error.h"

#include <algorithm>
#include <array>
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
constexpr int ReportLength = 12;
constexpr int ReportWaitMs = 1000;

// The power line's functions of the CP290's codes 0..7.
// Fade off ends off, X-light on turns a lamp on: indexed by the CP290's codes.
constexpr std::array<int, 8> SentFunctions{x10::AllUnitsOff, x10::AllLightsOn, x10::On,
                                           x10::Off,         x10::Off,         x10::Dim,
                                           x10::On,          x10::AllLightsOff};

struct UnitBytes {
    int units9to16 = 0;
    int units1to8 = 0;
};

// One unit as a bitmap; a command without a unit addresses unit 2.
UnitBytes UnitBitmap(int unit) {
    int u = CheckedIndex(unit == -1 ? 1 : unit, "unit");
    UnitBytes b;
    if (u < 8)
        b.units1to8 = 1 << (7 - u);
    else
        b.units9to16 = 1 << (15 - u);
    return b;
}

int DayBitmap(int dayOfWeek) {
    if (dayOfWeek < 1 || dayOfWeek > 7)
        throw RunError(errnum::InvalidArgument,
                       "Invalid day of the week " + std::to_string(dayOfWeek));
    return dayOfWeek == 1 ? 0x40 : 1 << (dayOfWeek - 2);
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

void SendCp290Sync(SerialSession& session) {
    session.discardInput();
    for (int i = 0; i < 16; ++i)
        session.writeByte(0xFF);
}

bool Cp290ChecksumOk(const ReplyBuffer& reply, int s) {
    if (s < 0 || s + 4 >= ReplyBuffer::Slots)
        return false;
    const auto& b = reply.bytes;
    int sum = b[s] + b[s + 1] + b[s + 2] + b[s + 3];
    return sum % 256 == b[s + 4];
}

Result Cp290Interface::sendDirect(const X10Command& c) {
    session_.open();
    session_.startReply(DirectReplyLength);
    int function = CP290FunctionByte(c.function, c.level);
    UnitBytes units = UnitBitmap(c.unit);
    int house = houseCodes_[CheckedIndex(c.house, "house")];
    int checksum = (function + units.units9to16 + units.units1to8 + house) & 0xFF;
    SendCp290Sync(session_);
    for (int b : {DirectCommand, function, house, units.units9to16, units.units1to8, checksum})
        session_.writeByte(b);
    if (Result rc = session_.readReply(session_.settings().waitTime); rc != Ok)
        return rc;
    // The reply is the 7-byte acknowledgement and the 12-byte report; only the report has a sum.
    return Cp290ChecksumOk(session_.reply(), 14) ? Result(Ok) : Result(ChecksumMismatch);
}

SentTraffic Cp290SentEvents(const X10Command& c) {
    if (c.house < 0 || c.house > 15 || c.unit < -1 || c.unit > 15 || c.function < 0 ||
        c.function >= static_cast<int>(SentFunctions.size()))
        return {};
    PowerLineEvent function = PowerLineEvent::functionFor(c.house, SentFunctions[c.function]);
    if (function.function == x10::Dim)
        function.cp290Level = static_cast<int>(std::clamp<int>(c.level, 0, CP290TopLevel));
    // Without a unit the CP290's unit bits name unit 2.
    return SentTraffic(PowerLineEvent::address(c.house, c.unit < 0 ? 1 : c.unit), function);
}

void Cp290Interface::tellSent(const X10Command& c) {
    if (events.sent)
        for (const PowerLineEvent& e : Cp290SentEvents(c))
            events.sent(e);
}

Result Cp290Interface::send(const X10Command& command) {
    Result rc;
    try {
        rc = sendDirect(command);
    } catch (const RunError&) {
        return NoResponse;
    }
    if (rc == Ok)
        tellSent(command);
    return rc;
}

ClockReading Cp290Interface::readClock(bool setPcClock) {
    ClockReading r;
    try {
        session_.open();
        session_.startReply(ClockReplyLength);
        SendCp290Sync(session_);
        session_.writeByte(ClockRequest);
        if (r.result = session_.readReply(session_.settings().shortWait); r.result != Ok)
            return r;
        if (!Cp290ChecksumOk(session_.reply(), 7)) {
            r.result = ChecksumMismatch;
            return r;
        }
        const auto& reply = session_.reply().bytes;
        if (reply[6] == 0) {
            r.result = InterfacePowerfail;
            return r;
        }
        r.hours = reply[8];
        r.minutes = reply[7];
        r.dayOfWeek = reply[9];
        r.result = setPcClock ? session_.setPcTime(r.hours, r.minutes) : Result(Ok);
    } catch (const RunError& e) {
        r.result = Result::RunTimeError(e);
    }
    return r;
}

Result Cp290Interface::setClockTo(int dayOfWeek, int hours, int minutes) {
    try {
        session_.open();
        session_.startReply(SetClockReplyLength);
        int days = DayBitmap(dayOfWeek);
        int checksum = (days + minutes + hours) & 0xFF;
        SendCp290Sync(session_);
        for (int b : {SetClockCommand, int{minutes}, int{hours}, days, checksum})
            session_.writeByte(b);
        // The acknowledgement carries no checksum; its arrival in full is the success.
        return session_.readReply(session_.settings().shortWait);
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
}

Result Cp290Interface::setClock() {
    Clock& clock = session_.clock();
    try {
        // Opened now, so that the settle second is spent before the minute starts, not after.
        session_.open();
        int shown = -1;
        LocalDateTime t = clock.now();
        while (t.second < 59) {
            int n = 60 - t.second;
            if (n != shown) {
                shown = n;
                if (events.progress)
                    events.progress("Synchronizing CP290 Clock, Waiting " + std::to_string(n) +
                                    " Seconds");
                session_.pump().processEvents();
            } else {
                session_.pump().waitForEvents(1000 - t.millisecond);
            }
            t = clock.now();
        }
        // The CP290 clock has no seconds: its minute must start with the PC's.
        t = WaitOutSecond59(clock);
        int day = static_cast<int>(t.weekday);
        int hours = static_cast<int>(t.hour);
        int minutes = static_cast<int>(t.minute);
        return setClockTo(day, hours, minutes);
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
}

std::string Cp290Interface::serveIncoming() {
    if (portError() > 0)
        return {};
    session_.open();
    if (events.progress)
        events.progress(ProcessingText);
    session_.startReply(ReportLength);
    if (session_.waitingCount() < ReportLength)
        session_.waitWithEvents(ReportWaitMs);
    if (session_.waitingCount() != ReportLength) {
        session_.discardInput();
        return IncompleteText;
    }
    session_.readReply(session_.settings().waitTime);
    std::string text = DecodeCp290Report(session_.reply().bytes);
    if (events.heard)
        for (const PowerLineEvent& e : CP290ReportEvents(session_.reply().bytes))
            events.heard(e);
    return text;
}

std::string DecodeCp290Report(std::span<const int> slot) {
    try {
        if (slot.size() < ReportLength)
            return "Transmission Error";
        int f = LowNibble(slot[7]);
        if (f >= 8)
            return "Transmission Error";
        std::string text = CP290ReportName(f) + "~" + HouseLetter(HighNibble(slot[7]));
        if (f >= 2 && f <= 5) {
            std::string units;
            for (int index : {9, 8})
                for (int bit = 7; bit >= 0; --bit)
                    units += ((slot[index] >> bit) & 1) ? '1' : '0';
            text += Cp290UnitList(units);
        }
        return text;
    } catch (const std::exception&) {
        return "Transmission Error";
    }
}

std::string Cp290UnitList(const std::string& unitBits) {
    std::string list;
    size_t p = 0;
    while (p < unitBits.size()) {
        if (unitBits[p] != '1') {
            ++p;
            continue;
        }
        size_t first = p;
        while (p < unitBits.size() && unitBits[p] == '1')
            ++p;
        list += " " + std::to_string(first + 1);
        if (p - 1 > first)
            list += "-" + std::to_string(p);
    }
    return list;
}

} // namespace domira
