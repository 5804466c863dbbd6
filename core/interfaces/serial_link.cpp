#include "core/interfaces/serial_link.h"

#include "core/engine/domira.h"
#include "core/interfaces/result_code.h"
#include "platform/run_error.h"

#include <cmath>
#include <optional>

namespace domira {

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr int SettleMs = 1000;

// An error number as portError keeps it. A number that would read as "no error" (0 or
// below, or beyond 16 bits) must still refuse further work, so it becomes DeviceLost.
int16_t PortErrorOf(const RunError& e) {
    int n = e.number();
    return n > 0 && n <= 32767 ? static_cast<int16_t>(n) : static_cast<int16_t>(errnum::DeviceLost);
}

void ReportOpenFailure(Domira& app, const RunError& error) {
    int16_t number = PortErrorOf(error);
    if (number == app.link.portError)
        return;
    app.link.portError = number;
    app.platform.ui.messageBox("CommPort could not be opened: " + error.description(),
                               "Domira ~ ERROR", MsgIcon::Critical, MsgButtons::Ok);
}

// Milliseconds left of a wait of waitSeconds that has run for elapsed seconds; at least 1.
int RemainingMs(double waitSeconds, double elapsed) {
    double ms = std::ceil((waitSeconds - elapsed) * 1000.0);
    return ms < 1.0 ? 1 : static_cast<int>(ms);
}

bool SlotInRange(int index) {
    return index >= 0 && index < ReplyBuffer::Slots;
}

} // namespace

std::string LineSettings(int16_t interfaceType) {
    return interfaceType == CP290 ? "600,N,8,1" : "4800,N,8,1";
}

void OpenPort(Domira& app) {
    SerialPort& port = app.platform.serial;
    std::optional<RunError> last;
    auto step = [&last](auto&& action) {
        try {
            action();
        } catch (const RunError& e) {
            last = e;
        }
    };
    step([&] { port.setPortNumber(app.state.CommPort); });
    if (port.isOpen())
        return;
    step([&] { port.setSettings(LineSettings(app.state.InterfaceType)); });
    // The read length of one byte is the port's only mode: readByte returns one byte.
    step([&] { port.open(); });
    if (last) {
        ReportOpenFailure(app, *last);
        return;
    }
    // The interface needs a moment after the line comes up; no events run meanwhile.
    app.platform.clock.sleepMs(SettleMs);
}

void ClosePort(Domira& app) {
    SerialPort& port = app.platform.serial;
    try {
        if (port.isOpen())
            port.close();
    } catch (const RunError&) {
        // A port that cannot even be closed is gone; there is nothing left to release.
    }
}

void ClearReply(Domira& app) {
    SerialLinkState& link = app.link;
    for (int i = 0; i < link.reply.expected && i < ReplyBuffer::Slots; ++i)
        link.reply.bytes[i] = -1;
}

int16_t ReadReply(Domira& app, int16_t waitSeconds) {
    SerialLinkState& link = app.link;
    SerialPort& port = app.platform.serial;
    Clock& clock = app.platform.clock;
    try {
        double start = clock.now().secondsSinceMidnight();
        // A count outside the buffer ends the read; the result then tells what was received.
        while (link.reply.received < link.reply.expected && SlotInRange(link.reply.received)) {
            double now = clock.now().secondsSinceMidnight();
            if (now < start)
                start -= SecondsPerDay;
            double elapsed = now - start;
            if (elapsed >= waitSeconds)
                break;
            if (port.waitingCount() > 0) {
                link.reply.bytes[link.reply.received] = port.readByte();
                ++link.reply.received;
                app.platform.pump.processEvents();
            } else {
                // Blocks until a byte, another event or the end of the wait.
                app.platform.pump.waitForEvents(RemainingMs(waitSeconds, elapsed));
            }
        }
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
    if (link.reply.received != link.reply.expected)
        return link.reply.received == 0 ? NoResponse : ReplyIncomplete;
    return Ok;
}

void SendCp290Sync(Domira& app) {
    app.platform.serial.discardInput();
    for (int i = 0; i < 16; ++i)
        WriteByte(app, 0xFF);
}

bool Cp290ChecksumOk(const Domira& app) {
    const ReplyBuffer& reply = app.link.reply;
    int s = reply.checksumStart;
    if (!SlotInRange(s) || !SlotInRange(s + 4))
        return false;
    const auto& b = reply.bytes;
    int sum = b[s] + b[s + 1] + b[s + 2] + b[s + 3];
    return sum % 256 == b[s + 4];
}

int16_t SetPcTime(Domira& app, int16_t hours, int16_t minutes) {
    Clock& clock = app.platform.clock;
    try {
        clock.setTimeOfDay(hours, minutes, clock.now().second);
        return Ok;
    } catch (const RunError& e) {
        return static_cast<int16_t>(e.number());
    }
}

void WriteByte(Domira& app, int value) {
    // A value that is no byte is a fault of the caller; sending it cut to 8 bits would put a
    // wrong command on the power line.
    if (value < 0 || value > 255)
        throw RunError(errnum::InvalidArgument,
                       "Invalid byte value " + std::to_string(value) + " for the interface");
    app.platform.serial.writeByte(static_cast<uint8_t>(value));
}

void StartReply(Domira& app, int16_t expected) {
    app.link.reply.expected = expected;
    app.link.reply.received = 0;
    ClearReply(app);
}

int16_t CheckedIndex(int16_t index, const char* what) {
    if (index < 0 || index > 15)
        throw RunError(errnum::InvalidArgument,
                       std::string("Invalid ") + what + " index " + std::to_string(index));
    return index;
}

} // namespace domira
