#include "core/drivers/serial/serial_session.h"

#include "core/drivers/result.h"
#include "platform/run_error.h"

#include <optional>

namespace domira {

namespace {

constexpr int SettleMs = 1000;

bool SlotInRange(int index) {
    return index >= 0 && index < ReplyBuffer::Slots;
}

} // namespace

SerialSession::SerialSession(SerialPort& port, const DriverContext& context,
                             std::string lineSettings)
    : port_(port), context_(context), lineSettings_(std::move(lineSettings)) {}

void SerialSession::reportOpenFailure(int number, const std::string& description) {
    if (number == memory().portError)
        return;
    memory().portError = number;
    memory().portProblem = "CommPort could not be opened: " + description;
    ui().messageBox(memory().portProblem, "Domira ~ ERROR", MsgIcon::Critical, MsgButtons::Ok);
}

void SerialSession::open() {
    std::optional<RunError> last;
    auto step = [&last](auto&& action) {
        try {
            action();
        } catch (const RunError& e) {
            last = e;
        }
    };
    step([&] { port_.setPortNumber(settings().port); });
    if (port_.isOpen())
        return;
    step([&] { port_.setSettings(lineSettings_); });
    // The read length of one byte is the port's only mode: readByte returns one byte.
    step([&] { port_.open(); });
    if (last) {
        reportOpenFailure(PortErrorNumber(last->number()), last->description());
        return;
    }
    // The interface needs a moment after the line comes up; no events run meanwhile.
    clock().sleepMs(SettleMs);
}

void SerialSession::close() {
    try {
        if (port_.isOpen())
            port_.close();
    } catch (const RunError&) {
        // A port that cannot even be closed is gone; there is nothing left to release.
    }
}

void SerialSession::writeByte(int value) {
    // Sending a value cut to 8 bits would put a wrong command on the power line.
    if (value < 0 || value > 255)
        throw RunError(errnum::InvalidArgument,
                       "Invalid byte value " + std::to_string(value) + " for the interface");
    port_.writeByte(static_cast<uint8_t>(value));
}

void SerialSession::startReply(int expected) {
    reply_.expected = expected;
    reply_.received = 0;
    clearReply();
}

void SerialSession::clearReply() {
    for (int i = 0; i < reply_.expected && i < ReplyBuffer::Slots; ++i)
        reply_.bytes[i] = -1;
}

Result SerialSession::readReply(int waitSeconds) {
    try {
        const int64_t deadline = clock().monotonicMs() + int64_t{waitSeconds} * 1000;
        // A count outside the buffer ends the read; the result then tells what was received.
        while (reply_.received < reply_.expected && SlotInRange(reply_.received)) {
            int64_t left = deadline - clock().monotonicMs();
            if (left <= 0)
                break;
            if (port_.waitingCount() > 0) {
                reply_.bytes[reply_.received] = port_.readByte();
                ++reply_.received;
                pump().processEvents();
            } else {
                // Blocks until a byte, another event or the end of the wait.
                pump().waitForEvents(static_cast<int>(left));
            }
        }
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
    if (reply_.received != reply_.expected)
        return reply_.received == 0 ? NoResponse : ReplyIncomplete;
    return Ok;
}

Result SerialSession::readOne(int waitSeconds) {
    reply_.received = 0;
    reply_.expected = 1;
    return readReply(waitSeconds);
}

void SerialSession::waitWithEvents(int ms) {
    const int64_t deadline = clock().monotonicMs() + ms;
    for (int64_t left = ms; left > 0; left = deadline - clock().monotonicMs())
        pump().waitForEvents(static_cast<int>(left));
}

Result SerialSession::setPcTime(int hours, int minutes) {
    try {
        clock().setTimeOfDay(hours, minutes, clock().now().second);
        return Ok;
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
}

int CheckedIndex(int index, const char* what) {
    if (index < 0 || index > 15)
        throw RunError(errnum::InvalidArgument,
                       std::string("Invalid ") + what + " index " + std::to_string(index));
    return index;
}

} // namespace domira
