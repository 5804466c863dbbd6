#include "core/interfaces/incoming_monitor.h"

#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "core/interfaces/cm11a_driver.h"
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

// A run-time failure that is no RunError: an internal error.
constexpr int InternalError = 51;

const std::string Incomplete = "Incomplete Transmission";
const std::string ProcessingText = "Processing incoming transmission...";
const std::string DoneText = "Processing incoming transmission ...done";

int HighNibble(int value) {
    return (value & 0xF0) >> 4;
}
int LowNibble(int value) {
    return value & 0x0F;
}

std::string HouseLetter(int code) {
    std::string letter;
    CNV_Decode_Base_Cd(static_cast<int16_t>(code), letter);
    return letter;
}

// Lets window events run for one second of the time of day, blocking between them.
void WaitOneSecondWithEvents(Domira& app) {
    Clock& clock = app.platform.clock;
    double start = clock.now().secondsSinceMidnight();
    for (;;) {
        double now = clock.now().secondsSinceMidnight();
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
    ResponseState& link = app.link;
    SerialPort& port = app.platform.serial;
    app.setPanel(1, ProcessingText);
    link.ExpectedCount = ReportLength;
    link.ReceivedCount = 0;
    INIT_Response_Buffer(app);
    if (port.waitingCount() < ReportLength)
        WaitOneSecondWithEvents(app);
    if (port.waitingCount() != ReportLength) {
        port.discardInput();
        return Incomplete;
    }
    int16_t rc = 0;
    CommPort_READ(app, rc, app.state.WaitTime);
    std::string text;
    CP290_Decode_Command(app, text);
    Tell(app, CP290ReportEvents(link.ResponseBuffer));
    return text;
}

// Slot k of an upload of size n; a slot outside the upload counts as never received, so a
// function at the end of a short upload cannot pick up bytes of an earlier reply.
int UploadSlot(const ResponseState& link, int n, int k) {
    if (k < 0 || k >= n || k >= ResponseState::Slots)
        return -1;
    return link.ResponseBuffer[k];
}

std::string DecodeUpload(const ResponseState& link, int n) {
    std::string text;
    int mask = UploadSlot(link, n, 0);
    for (int i = 0; i <= n - 2; ++i) {
        int b = UploadSlot(link, n, i + 1);
        text += HouseLetter(HighNibble(b)) + "~";
        if (((mask >> i) & 1) == 0) {
            std::string unit;
            CM11A_Decode_UnitCode(static_cast<int16_t>(LowNibble(b)), unit);
            text += unit + "~";
            continue;
        }
        int f = LowNibble(b);
        std::string name;
        CM11A_Decode_Function(static_cast<int16_t>(f), name);
        text += name + "~";
        if (f == 4 || f == 5) {
            ++i;
            int brightness = UploadSlot(link, n, i + 1);
            text += SignedNumber(BrightnessSteps(static_cast<int16_t>(brightness))) + "~";
        } else if (f == 7) {
            text += SignedNumber(UploadSlot(link, n, i + 2)) + "~";
            text += SignedNumber(UploadSlot(link, n, i + 3)) + "~";
            i += 2;
        }
    }
    return text;
}

std::string ReceiveUpload(Domira& app, int n) {
    ResponseState& link = app.link;
    link.ExpectedCount = static_cast<int16_t>(n);
    link.ReceivedCount = 0;
    INIT_Response_Buffer(app);
    int16_t rc = 0;
    CommPort_READ(app, rc, app.state.WaitTime);
    Tell(app, UploadEvents(link.ResponseBuffer, n));
    return DecodeUpload(link, n);
}

std::string ServePoll(Domira& app) {
    ResponseState& link = app.link;
    for (int repeats = 0;; ++repeats) {
        app.platform.serial.discardInput();
        WriteByte(app, PollAnswer);
        link.ExpectedCount = 1;
        link.ReceivedCount = 0;
        INIT_Response_Buffer(app);
        int16_t rc = 0;
        CommPort_READ(app, rc, app.state.ShortWait);
        if (link.ReceivedCount < 1)
            return Incomplete;
        int size = link.ResponseBuffer[0];
        if (size == Poll) {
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
    int16_t rc = 0;
    CM11A_Set_Clock(app, rc);
    if (rc == 0)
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
    app.setPanel(1, ProcessingText);
    int c = port.readByte();
    if (c == Poll)
        return ServePoll(app);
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

void Process_INBOUND(Domira& app) {
    if (app.state.PortErrorNumber > 0)
        return;
    std::string text;
    try {
        CommPort_OPEN(app);
        text = Receive(app);
    } catch (const RunError& e) {
        text = ErrorText(e.number());
    } catch (const std::exception&) {
        text = ErrorText(InternalError);
    }
    if (text.empty())
        return;
    app.setPanel(1, DoneText);
    if (app.incomingObserver && app.incomingObserver->onText)
        app.incomingObserver->onText(text);
    if (app.state.LogIncomingTransmissions) {
        app.setStatusLabel(text);
        Write_Log(app, app.state.InterfaceType, text);
    }
}

void CP290_Decode_Command(Domira& app, std::string& CommandS) {
    const auto& slot = app.link.ResponseBuffer;
    try {
        int f = LowNibble(slot[7]);
        if (f >= 8) {
            CommandS = "Transmission Error";
            return;
        }
        CommandS = CP290ReportName(f) + "~" + HouseLetter(HighNibble(slot[7]));
        if (f >= 2 && f <= 5) {
            std::string units;
            for (int index : {9, 8})
                for (int bit = 7; bit >= 0; --bit)
                    units += ((slot[index] >> bit) & 1) ? '1' : '0';
            std::string list;
            CP290_Build_Unit(units, list);
            CommandS += list;
        }
    } catch (const std::exception&) {
        CommandS = "Transmission Error";
    }
}

void CP290_Build_Unit(const std::string& UnitString, std::string& BuildString) {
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
        BuildString += " " + std::to_string(first + 1);
        if (p - 1 > first)
            BuildString += "-" + std::to_string(p);
    }
}

} // namespace domira
