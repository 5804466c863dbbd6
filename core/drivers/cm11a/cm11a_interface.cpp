#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/cm11a/cm11a_eeprom.h"

#include "core/drivers/result.h"
#include "core/modules/levels.h"
#include "core/x10/cm11a_wire.h"
#include "core/x10/code_tables.h"
#include "core/x10/numeric.h"
#include "platform/run_error.h"

#include <algorithm>
#include <string>

namespace domira {

namespace {

using cm11a::AddressHeader;
constexpr int Acknowledge = 0x00;
constexpr int InterfaceReady = 0x55;
constexpr int AddressAttempts = 4;
constexpr int CM11AStatusRequest = 0x8B;
constexpr int CP10AStatusRequest = 0x6B;
constexpr int EchoWaitSeconds = 2;
// The interface did not report itself ready after the address, so the command was not sent.
// Like a reply cut short, the exchange never completed.
constexpr ResultCode NotReadyResult = ReplyIncomplete;

constexpr int Poll = 0x5A;
constexpr int PollAnswer = 0xC3;
constexpr int CM11APowerFail = 0xA5;
constexpr int CP10APowerFail = 0xA6;
constexpr int FilterFail = 0xF3;
constexpr int LargestUpload = 9;
// A block whose checksum comes back wrong is sent again; a line that spoils it this often is
// not going to carry the rest.
constexpr int BlockAttempts = 3;

// A real interface repeats its poll only when our answer crossed its next poll on the line; one
// that keeps polling after this many answers is broken, and serving it on would hold the
// interface (and every queued command) for as long as it goes on.
constexpr int MaxPollRepeats = 10;

const char* ReflectionText = "Data Reflection Detected.  Your CommPort\r\n"
                             "is echoing program output; a program\r\n"
                             "upgrade is required.  Please contact\r\n"
                             "the author for availability information.\r\n";

// Slot k of an upload of size n; a slot outside the upload counts as never received, so a
// function at the end of a short upload cannot pick up bytes of an earlier reply.
int UploadSlot(const ReplyBuffer& reply, int n, int k) {
    if (k < 0 || k >= n || k >= ReplyBuffer::Slots)
        return -1;
    return reply.bytes[k];
}

std::string DecodeUpload(const ReplyBuffer& reply, int n) {
    std::string text;
    int mask = UploadSlot(reply, n, 0);
    for (int i = 0; i <= n - 2; ++i) {
        int b = UploadSlot(reply, n, i + 1);
        text += HouseLetter(HighNibble(b)) + "~";
        if (((mask >> i) & 1) == 0) {
            text += UnitNumberText(LowNibble(b)) + "~";
            continue;
        }
        int f = LowNibble(b);
        text += FunctionName(f) + "~";
        if (f == x10::Dim || f == x10::Bright) {
            ++i;
            int brightness = UploadSlot(reply, n, i + 1);
            text += SignedNumber(BrightnessSteps(static_cast<int>(brightness))) + "~";
        } else if (f == x10::ExtendedCode) {
            // Unit, data and command follow; taking the command for an address would invent
            // a module and send the next function without address to it.
            for (int k = 2; k <= 4; ++k)
                text += SignedNumber(UploadSlot(reply, n, i + k)) + "~";
            i += 3;
        }
    }
    return text;
}

bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The PC's time put back by some minutes (less than a day), the date with it.
LocalDateTime ClockBehind(LocalDateTime t, int minutes) {
    int minute = t.hour * 60 + t.minute - minutes;
    if (minute < 0) {
        minute += 1440;
        t.weekday = t.weekday == 1 ? 7 : t.weekday - 1;
        if (--t.yearDay < 0) {
            --t.year;
            t.yearDay = LeapYear(t.year) ? 365 : 364;
        }
    } else if (minute >= 1440) {
        minute -= 1440;
        t.weekday = t.weekday == 7 ? 1 : t.weekday + 1;
        if (++t.yearDay > (LeapYear(t.year) ? 365 : 364)) {
            ++t.year;
            t.yearDay = 0;
        }
    }
    t.hour = minute / 60;
    t.minute = minute % 60;
    return t;
}

std::string Undecoded(int c) {
    return "Undecoded transmission: " + SignedNumber(c);
}

} // namespace

// Header and code, then the interface's checksum (never compared). Returns the result of the
// last of at most four attempts.
Result Cm11aInterface::sendAddress(int addressByte) {
    for (int attempts = 0;;) {
        session_.startReply(1);
        session_.writeByte(AddressHeader);
        session_.writeByte(addressByte);
        Result rc = session_.readReply(session_.settings().shortWait);
        if (rc == Ok || ++attempts >= AddressAttempts)
            return rc;
    }
}

// Where the status reply starts in the buffer: 1 when the port echoed the request byte.
Cm11aInterface::Echo Cm11aInterface::echoOffset() {
    int first = session_.reply().bytes[0];
    if (first != CM11AStatusRequest && first != CP10AStatusRequest)
        return {0, Ok};
    Result rc = session_.readOne(EchoWaitSeconds);
    if (session_.reply().received == 1)
        return {1, rc};
    // Nothing more came: the first byte was the reply's own. A port error stays the result.
    return {0, rc == NoResponse ? Result(Ok) : rc};
}

void Cm11aInterface::takeStatus(int offset, ClockReading& r) {
    const auto& reply = session_.reply().bytes;
    int m = reply[3 + offset];
    int h = reply[4 + offset];
    r.hours = h * 2;
    if (m > 59) {
        ++r.hours;
        r.minutes = m - 60;
    } else {
        r.minutes = m;
    }
    InterfaceMemory& learnt = session_.memory();
    if (int behind = learnt.clockBehindMinutes; behind != 0) {
        int minute = ((r.hours * 60 + r.minutes + behind) % 1440 + 1440) % 1440;
        r.hours = minute / 60;
        r.minutes = minute % 60;
    }
    if (learnt.monitoredHouseCode != -1)
        return;
    learnt.monitoredHouseCode = static_cast<int>(reply[7 + offset] & 0xF0);
    if (isCp10a())
        learnt.statusValue = reply[8 + offset];
}

ClockReading Cm11aInterface::statusRequest(bool setPcClock) {
    ClockReading r;
    session_.open();
    session_.startReply(isCp10a() ? 15 : 14);
    session_.writeByte(isCp10a() ? CP10AStatusRequest : CM11AStatusRequest);
    if (r.result = session_.readReply(session_.settings().waitTime); r.result != Ok)
        return r;
    const auto [offset, echoResult] = echoOffset();
    if (r.result = echoResult; r.result != Ok)
        return r;
    takeStatus(offset, r);
    if (setPcClock)
        r.result = session_.setPcTime(r.hours, r.minutes);
    if (offset == 1)
        session_.ui().messageBox(ReflectionText, "Domira ~ PROBLEM", MsgIcon::Information,
                                 MsgButtons::Ok);
    return r;
}

bool Cm11aInterface::learntFromStatus() const {
    return session_.memory().monitoredHouseCode != -1;
}

Result Cm11aInterface::setClockNow() {
    const InterfaceMemory& learnt = session_.memory();
    // Without the learnt values there is nothing valid to send back.
    if (learnt.monitoredHouseCode == -1 || (isCp10a() && learnt.statusValue == -1))
        return StatusUnknown;
    session_.open();
    LocalDateTime now = ClockBehind(session_.clock().now(), learnt.clockBehindMinutes);
    int dayMask = 1 << (now.weekday - 1);
    int yearDay = now.yearDay;
    if (yearDay >= 256) {
        dayMask += 0x80;
        yearDay -= 256;
    }
    int minute = now.minute + (now.hour % 2 == 1 ? 60 : 0);
    session_.writeByte(isCp10a() ? 0x7B : 0x9B);
    for (int b :
         {now.second, minute, now.hour / 2, yearDay, dayMask, int{learnt.monitoredHouseCode}})
        session_.writeByte(b);
    if (isCp10a())
        session_.writeByte(learnt.statusValue);
    // The interface's checksum; not compared, and not acknowledged.
    session_.startReply(1);
    return session_.readReply(session_.settings().shortWait);
}

Result Cm11aInterface::sendDirect(const X10Command& c) {
    session_.open();
    int u = c.unit == -1 ? 0 : c.unit;
    int header = (c.function == x10::Dim || c.function == x10::Bright)
                     ? CM11AFunctionHeader(c.level)
                     : CM11AFunctionHeader(-1);
    int address =
        CM11AAddressByte(houseCodes_, CheckedIndex(c.house, "house"), CheckedIndex(u, "unit"));
    if (Result rc = sendAddress(address); rc != Ok)
        return rc;
    const DriverSettings s = session_.settings();
    session_.writeByte(Acknowledge);
    if (Result rc = session_.readOne(s.waitTime); rc != Ok)
        return rc;
    if (session_.reply().bytes[0] != InterfaceReady)
        return NotReadyResult;
    session_.writeByte(header);
    session_.writeByte(houseCodes_[c.house] + c.function);
    if (Result rc = session_.readOne(s.waitTime); rc != Ok)
        return rc;
    session_.writeByte(Acknowledge);
    // The ready byte comes once the X10 transmission on the power line is done.
    return session_.readOne(s.longWait);
}

Result Cm11aInterface::send(const X10Command& command) {
    // A device that fails or vanishes ends the command with its run-time error as the result,
    // as the clock operations do, so that the command gets its outcome. A fault of the caller
    // (an index or byte out of range) stays an unexpected failure.
    Result rc;
    try {
        rc = sendDirect(command);
    } catch (const RunError& e) {
        if (e.number() == errnum::InvalidArgument)
            throw;
        return Result::RunTimeError(e);
    }
    if (rc == Ok && events.sent)
        for (const PowerLineEvent& e : Cm11aSentEvents(command))
            events.sent(e);
    return rc;
}

ClockReading Cm11aInterface::readClock(bool setPcClock) {
    try {
        return statusRequest(setPcClock);
    } catch (const RunError& e) {
        return ClockReading{Result::RunTimeError(e)};
    }
}

Result Cm11aInterface::setClock() {
    try {
        return setClockNow();
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
}

std::string Cm11aInterface::receiveUpload(int n) {
    session_.startReply(static_cast<int>(n));
    // A short upload decodes its missing slots as never received.
    session_.readReply(session_.settings().waitTime);
    if (events.heard)
        for (const PowerLineEvent& e : UploadEvents(session_.reply().bytes, n))
            events.heard(e);
    return DecodeUpload(session_.reply(), n);
}

std::string Cm11aInterface::servePoll() {
    for (int repeats = 0;; ++repeats) {
        session_.discardInput();
        session_.writeByte(PollAnswer);
        session_.startReply(1);
        session_.readReply(session_.settings().shortWait);
        if (session_.reply().received < 1)
            return IncompleteText;
        int size = session_.reply().bytes[0];
        if (size == Poll) {
            if (repeats >= MaxPollRepeats)
                return IncompleteText;
            continue;
        }
        if (size < 0 || size > LargestUpload)
            return "Extraneous Poll Signal: " + SignedNumber(Poll);
        return receiveUpload(size);
    }
}

std::string Cm11aInterface::powerFailPoll() {
    Result rc = setClock();
    if (rc == Ok)
        return "Interface Power-Fail Poll; Clock Sync OK";
    return "Interface Power-Fail Poll; Clock Sync Failed " + SignedNumber(rc.number());
}

int Cm11aInterface::programCapacity() const {
    return cm11a::EepromSize;
}

Result Cm11aInterface::storeBlock(const std::vector<uint8_t>& image, int k) {
    const auto block = cm11a::Block(image, k);
    const int checksum = cm11a::BlockChecksum(block);
    const DriverSettings s = session_.settings();
    for (int attempt = 1;; ++attempt) {
        session_.startReply(1);
        for (uint8_t b : block)
            session_.writeByte(b);
        if (Result rc = session_.readReply(s.waitTime); rc != Ok)
            return rc;
        if (session_.reply().bytes[0] == checksum)
            break;
        if (attempt >= BlockAttempts)
            return ChecksumMismatch;
    }
    session_.writeByte(Acknowledge);
    // Writing the EEPROM takes the interface a while.
    if (Result rc = session_.readOne(s.longWait); rc != Ok)
        return rc;
    return session_.reply().bytes[0] == InterfaceReady ? Result(Ok) : Result(NotReadyResult);
}

Result Cm11aInterface::storeBlocks(const std::vector<uint8_t>& image) {
    if (static_cast<int>(image.size()) > cm11a::EepromSize)
        return ProgramTooBig;
    session_.open();
    const int blocks = static_cast<int>((image.size() + cm11a::BlockData - 1) / cm11a::BlockData);
    for (int k = 0; k < blocks; ++k)
        if (Result rc = storeBlock(image, k); rc != Ok)
            return rc;
    return Ok;
}

Result Cm11aInterface::storeProgram(const std::vector<uint8_t>& image) {
    try {
        return storeBlocks(image);
    } catch (const RunError& e) {
        if (e.number() == errnum::InvalidArgument)
            throw;
        return Result::RunTimeError(e);
    }
}

// 0x5B and the address of the stored macro the interface has just run, by a timer or a
// command it heard. No answer is due: the interface sends it whether a PC listens or not.
std::string Cm11aInterface::storedMacroRun() {
    session_.startReply(2);
    session_.readReply(session_.settings().shortWait);
    if (session_.reply().received < 2)
        return IncompleteText;
    // Bits 0-1 of the first byte are the address's high bits; the rest mark its origin.
    int address = (session_.reply().bytes[0] & 0x03) << 8 | (session_.reply().bytes[1] & 0xFF);
    if (events.storedMacro)
        return events.storedMacro(address);
    return "Stored macro run at " + std::to_string(address);
}

std::string Cm11aInterface::serveIncoming() {
    if (portError() > 0)
        return {};
    session_.open();
    if (session_.waitingCount() < 1)
        return {};
    if (events.progress)
        events.progress(ProcessingText);
    int c = session_.readByte();
    if (c == Poll)
        return servePoll();
    if (c == cm11a::MacroReport)
        return storedMacroRun();
    if (!isCp10a())
        return c == CM11APowerFail ? powerFailPoll() : Undecoded(c);
    if (c == CP10APowerFail)
        return powerFailPoll();
    if (c == FilterFail) {
        session_.writeByte(FilterFail);
        return "Interface Input Filter Fail Poll";
    }
    return Undecoded(c);
}

} // namespace domira
