#include "core/interfaces/serial_link.h"

#include "core/engine/domira.h"
#include "platform/run_error.h"

#include <cmath>
#include <optional>

namespace domira {

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr int SettleMs = 1000;

// An error number as PortErrorNumber keeps it. A number that would read as "no error" (0 or
// below, or beyond 16 bits) must still refuse further work, so it becomes DeviceLost.
int16_t PortErrorOf(const RunError& e) {
    int n = e.number();
    return n > 0 && n <= 32767 ? static_cast<int16_t>(n) : static_cast<int16_t>(errnum::DeviceLost);
}

void ReportOpenFailure(Domira& app, const RunError& error) {
    int16_t number = PortErrorOf(error);
    if (number == app.state.PortErrorNumber)
        return;
    app.state.PortErrorNumber = number;
    app.platform.ui.messageBox("CommPort could not be opened: " + error.description(),
                               "Domira ~ ERROR", MsgIcon::Critical, MsgButtons::Ok);
}

// Milliseconds left of a wait of waitSeconds that has run for elapsed seconds; at least 1.
int RemainingMs(double waitSeconds, double elapsed) {
    double ms = std::ceil((waitSeconds - elapsed) * 1000.0);
    return ms < 1.0 ? 1 : static_cast<int>(ms);
}

bool SlotInRange(int index) {
    return index >= 0 && index < ResponseState::Slots;
}

} // namespace

std::string LineSettings(int16_t interfaceType) {
    return interfaceType == CP290 ? "600,N,8,1" : "4800,N,8,1";
}

void CommPort_OPEN(Domira& app) {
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

void CommPort_CLOSE(Domira& app) {
    SerialPort& port = app.platform.serial;
    try {
        if (port.isOpen())
            port.close();
    } catch (const RunError&) {
        // A port that cannot even be closed is gone; there is nothing left to release.
    }
}

void INIT_Response_Buffer(Domira& app) {
    ResponseState& link = app.link;
    for (int i = 0; i < link.ExpectedCount && i < ResponseState::Slots; ++i)
        link.ResponseBuffer[i] = -1;
}

void CommPort_READ(Domira& app, int16_t& rc, int16_t WaitSeconds) {
    ResponseState& link = app.link;
    SerialPort& port = app.platform.serial;
    Clock& clock = app.platform.clock;
    try {
        double start = clock.now().secondsSinceMidnight();
        // A count outside the buffer ends the read; the result then tells what was received.
        while (link.ReceivedCount < link.ExpectedCount && SlotInRange(link.ReceivedCount)) {
            double now = clock.now().secondsSinceMidnight();
            if (now < start)
                start -= SecondsPerDay;
            double elapsed = now - start;
            if (elapsed >= WaitSeconds)
                break;
            if (port.waitingCount() > 0) {
                link.ResponseBuffer[link.ReceivedCount] = port.readByte();
                ++link.ReceivedCount;
                app.platform.pump.processEvents();
            } else {
                // Blocks until a byte, another event or the end of the wait.
                app.platform.pump.waitForEvents(RemainingMs(WaitSeconds, elapsed));
            }
        }
    } catch (const RunError& e) {
        rc = static_cast<int16_t>(e.number());
        return;
    }
    if (link.ReceivedCount != link.ExpectedCount)
        rc = link.ReceivedCount == 0 ? 99 : 98;
}

void CP290_Send_Sync(Domira& app) {
    app.platform.serial.discardInput();
    for (int i = 0; i < 16; ++i)
        WriteByte(app, 0xFF);
}

void CP290_Verify_Checksum(Domira& app, bool& ok) {
    const ResponseState& link = app.link;
    int s = link.ChecksumStart;
    if (!SlotInRange(s) || !SlotInRange(s + 4)) {
        ok = false;
        return;
    }
    const auto& b = link.ResponseBuffer;
    int sum = b[s] + b[s + 1] + b[s + 2] + b[s + 3];
    ok = sum % 256 == b[s + 4];
}

void Set_PC_Time(Domira& app, int16_t& rc, int16_t& XComm_Hours, int16_t& XComm_Minutes) {
    Clock& clock = app.platform.clock;
    try {
        clock.setTimeOfDay(XComm_Hours, XComm_Minutes, clock.now().second);
    } catch (const RunError& e) {
        rc = static_cast<int16_t>(e.number());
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
    app.link.ExpectedCount = expected;
    app.link.ReceivedCount = 0;
    INIT_Response_Buffer(app);
}

int16_t CheckedIndex(int16_t index, const char* what) {
    if (index < 0 || index > 15)
        throw RunError(errnum::InvalidArgument,
                       std::string("Invalid ") + what + " index " + std::to_string(index));
    return index;
}

} // namespace domira
