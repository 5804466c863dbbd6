/*
 * Takes what an X10 interface sends unasked off the serial line and turns it into text and
 * power-line events. ServeIncoming opens the port and goes by interface type: a CP290 report of
 * fixed length, or for a CM11A or CP10A one signal byte that leads to an upload, a clock setting
 * or an echo. These paths share the link's one reply buffer, so StartReply must size and clear it
 * before ReadReply fills it and the decoders look at it.
 */
#include "core/interfaces/incoming_monitor.h"

#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "core/interfaces/cm11a_driver.h"
#include "core/interfaces/result_code.h"
#include "core/interfaces/serial_link.h"
#include "core/x10/code_tables.h"
#include "core/x10/numeric.h"
#include "platform/run_error.h"

#include <cmath>
#include <cstdint>

namespace domira {

namespace {

constexpr int ReportLength = 12;
constexpr int ReportWaitMs = 1000;
constexpr double SecondsPerDay = 86400.0;

constexpr int Poll = 0x5A;
constexpr int PollAnswer = 0xC3;
constexpr int CM11APowerFail = 0xA5;
constexpr int CP10APowerFail = 0xA6;
constexpr int FilterFail = 0xF3;
constexpr int LargestUpload = 9;

// A real interface repeats its poll only when our answer crossed its next poll on the line; one
// that keeps polling after this many answers is broken, and serving it on would hold the
// interface (and every queued command) for as long as it goes on.
constexpr int MaxPollRepeats = 10;

const std::string Incomplete = "Incomplete Transmission";
const std::string ProcessingText = "Processing incoming transmission...";
const std::string DoneText = "Processing incoming transmission ...done";

// Lets window events run for one second of the time of day, blocking between them.
void WaitOneSecondWithEvents(Domira& app) {
    Clock& clock = app.platform.clock;
    double start = clock.now().secondsSinceMidnight();
    for (;;) {
        double now = clock.now().secondsSinceMidnight();
        // The time of day restarts at 0 at midnight, so the start moves back a day: begun at
        // 86399.5 and read again at 0.25, it becomes -0.5, which gives 750 ms passed and 250 ms
        // left.
        if (now < start)
            start -= SecondsPerDay;
        double leftMs = ReportWaitMs - (now - start) * 1000.0;
        if (leftMs <= 0)
            return;
        app.platform.pump.waitForEvents(leftMs < 1 ? 1 : static_cast<int>(std::ceil(leftMs)));
    }
}

void Tell(const Domira& app, const std::vector<PowerLineEvent>& events) {
    if (app.incomingObserver && app.incomingObserver->onTraffic)
        for (const PowerLineEvent& e : events)
            app.incomingObserver->onTraffic(e);
}

std::string ReceiveCP290Report(Domira& app) {
    SerialLinkState& link = app.link;
    SerialPort& port = app.platform.serial;
    app.status.setPanel(1, ProcessingText);
    StartReply(app, ReportLength);
    if (port.waitingCount() < ReportLength)
        WaitOneSecondWithEvents(app);
    // Only the exact count is taken for a report: 11 bytes or 13 are dropped whole, so that the
    // next call does not start on their remains.
    if (port.waitingCount() != ReportLength) {
        port.discardInput();
        return Incomplete;
    }
    ReadReply(app, app.state.WaitTime);
    std::string text;
    DecodeCp290Report(app, text);
    Tell(app, CP290ReportEvents(link.reply.bytes));
    return text;
}

// Slot k of an upload of size n; a slot outside the upload counts as never received, so a
// function at the end of a short upload cannot pick up bytes of an earlier reply.
int UploadSlot(const SerialLinkState& link, int n, int k) {
    if (k < 0 || k >= n || k >= ReplyBuffer::Slots)
        return -1;
    return link.reply.bytes[k];
}

std::string DecodeUpload(const SerialLinkState& link, int n) {
    std::string text;
    // Bit i of the first byte tells what slot i + 1 holds: clear for an address, set for a
    // function. With n = 3 and a mask of 2, slot 1 is an address and slot 2 a function. An n of 0
    // or 1 leaves the text empty.
    int mask = UploadSlot(link, n, 0);
    for (int i = 0; i <= n - 2; ++i) {
        int b = UploadSlot(link, n, i + 1);
        text += HouseLetter(HighNibble(b)) + "~";
        if (((mask >> i) & 1) == 0) {
            text += UnitNumberText(LowNibble(b)) + "~";
            continue;
        }
        int f = LowNibble(b);
        text += FunctionName(f) + "~";
        if (f == 4 || f == 5) {
            // The amount takes a slot of its own, and with it a mask bit that must not be tested:
            // for a function at i = 1 the amount is in slot 3 and the loop goes on at slot 4.
            ++i;
            int brightness = UploadSlot(link, n, i + 1);
            text += SignedNumber(BrightnessSteps(static_cast<int16_t>(brightness))) + "~";
        } else if (f == 7) {
            // Unit, data and command follow; taking the command for an address would invent
            // a module and send the next function without address to it.
            for (int k = 2; k <= 4; ++k)
                text += SignedNumber(UploadSlot(link, n, i + k)) + "~";
            // Together with the loop's own step this passes the three data slots; after a function
            // in slot 1 the next entry is slot 5.
            i += 3;
        }
    }
    return text;
}

std::string ReceiveUpload(Domira& app, int n) {
    SerialLinkState& link = app.link;
    StartReply(app, static_cast<int16_t>(n));
    // A short upload decodes its missing slots as never received.
    ReadReply(app, app.state.WaitTime);
    Tell(app, UploadEvents(link.reply.bytes, n));
    return DecodeUpload(link, n);
}

std::string ServePoll(Domira& app) {
    SerialLinkState& link = app.link;
    for (int repeats = 0;; ++repeats) {
        // Input already waiting would be taken for the size byte that follows the answer.
        app.platform.serial.discardInput();
        WriteByte(app, PollAnswer);
        StartReply(app, 1);
        ReadReply(app, app.state.ShortWait);
        if (link.reply.received < 1)
            return Incomplete;
        int size = link.reply.bytes[0];
        if (size == Poll) {
            // The first answer is no repeat, so with a limit of 10 the answer goes out 11 times at
            // most.
            if (repeats >= MaxPollRepeats)
                return Incomplete;
            continue;
        }
        if (size < 0 || size > LargestUpload)
            return "Extraneous Poll Signal: " + SignedNumber(Poll);
        return ReceiveUpload(app, size);
    }
}

std::string PowerFailPoll(Domira& app) {
    int16_t rc = Cm11aSetClock(app);
    if (rc == Ok)
        return "Interface Power-Fail Poll; Clock Sync OK";
    return "Interface Power-Fail Poll; Clock Sync Failed " + SignedNumber(rc);
}

std::string Undecoded(int c) {
    return "Undecoded transmission: " + SignedNumber(c);
}

std::string ReceiveCM11A(Domira& app) {
    SerialPort& port = app.platform.serial;
    if (port.waitingCount() < 1)
        return {};
    app.status.setPanel(1, ProcessingText);
    int c = port.readByte();
    if (c == Poll)
        return ServePoll(app);
    // For a CM11A just the poll and one power-fail byte have a meaning; the signals tested below
    // count for a CP10A alone.
    if (app.state.InterfaceType == CM11A)
        return c == CM11APowerFail ? PowerFailPoll(app) : Undecoded(c);
    if (c == CP10APowerFail)
        return PowerFailPoll(app);
    if (c == FilterFail) {
        WriteByte(app, FilterFail);
        return "Interface Input Filter Fail Poll";
    }
    return Undecoded(c);
}

std::string Receive(Domira& app) {
    switch (app.state.InterfaceType) {
    case CP290:
        return ReceiveCP290Report(app);
    case CM11A:
    case CP10A:
        return ReceiveCM11A(app);
    default:
        return {};
    }
}

std::string ErrorText(long number) {
    return "Incoming Transmission;Error " + SignedNumber(number);
}

} // namespace

void ServeIncoming(Domira& app) {
    if (app.link.portError > 0)
        return;
    std::string text;
    try {
        OpenPort(app);
        text = Receive(app);
    } catch (const RunError& e) {
        text = ErrorText(e.number());
    } catch (const std::exception&) {
        text = ErrorText(Internal);
    }
    if (text.empty())
        return;
    app.status.setPanel(1, DoneText);
    if (app.incomingObserver && app.incomingObserver->onText)
        app.incomingObserver->onText(text);
    if (app.state.LogIncomingTransmissions) {
        app.status.setLabel(text);
        app.transmissionLog.write(InterfaceSource(app.state.InterfaceType), text);
    }
}

// Works on the reply buffer as the last read left it, so a report must have been read first. Slot
// 7 carries the function in its low half and the house in its high half.
void DecodeCp290Report(Domira& app, std::string& CommandS) {
    const auto& slot = app.link.reply.bytes;
    try {
        int f = LowNibble(slot[7]);
        if (f >= 8) {
            CommandS = "Transmission Error";
            return;
        }
        CommandS = CP290ReportName(f) + "~" + HouseLetter(HighNibble(slot[7]));
        if (f >= 2 && f <= 5) {
            std::string units;
            // Slot 9 goes first, high bit first, so that a position in the string is the unit
            // number less one. With slot 9 = 0xE0 and slot 8 = 0x01 the string is 1110000000000001
            // and the list reads " 1-3 16".
            for (int index : {9, 8})
                for (int bit = 7; bit >= 0; --bit)
                    units += ((slot[index] >> bit) & 1) ? '1' : '0';
            std::string list;
            Cp290UnitList(units, list);
            CommandS += list;
        }
    } catch (const std::exception&) {
        CommandS = "Transmission Error";
    }
}

void Cp290UnitList(const std::string& UnitString, std::string& BuildString) {
    BuildString.clear();
    size_t p = 0;
    while (p < UnitString.size()) {
        if (UnitString[p] != '1') {
            ++p;
            continue;
        }
        size_t first = p;
        while (p < UnitString.size() && UnitString[p] == '1')
            ++p;
        // The index first counts from 0 and p stands one past the run, so first + 1 and p are the
        // run's first and last unit numbers; a run of one gets no dash.
        BuildString += " " + std::to_string(first + 1);
        if (p - 1 > first)
            BuildString += "-" + std::to_string(p);
    }
}

} // namespace domira
