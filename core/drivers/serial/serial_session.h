#pragma once

#include "core/drivers/interface_factory.h"
#include "core/drivers/result.h"
#include "platform/serial_port.h"

#include <array>
#include <cstdint>
#include <string>

namespace domira {

// The reply of one exchange: slot i holds the i-th reply byte, or -1 when it was cleared and
// nothing has arrived since.
struct ReplyBuffer {
    static constexpr int Slots = 21;
    std::array<int, Slots> bytes{};
    int expected = 0;
    int received = 0;

    ReplyBuffer() { bytes.fill(-1); }
};

// A serial interface's link as its driver uses it: opening with the model's line settings, the
// reply buffer and the one reply reader, and the one wait that lets events run.
class SerialSession {
public:
    SerialSession(SerialPort& port, const DriverContext& context, std::string lineSettings);

    // Opens the port of the port setting unless it is open; a failure is shown once per error
    // number and kept in the memory's portError.
    void open();
    void close();
    bool isOpen() const { return port_.isOpen(); }
    int waitingCount() { return port_.waitingCount(); }
    void discardInput() { port_.discardInput(); }
    uint8_t readByte() { return port_.readByte(); }
    // One byte to the interface; a value that is no byte is a fault of the caller
    // (errnum::InvalidArgument).
    void writeByte(int value);

    // Prepares the reply buffer for a read of `expected` bytes.
    void startReply(int expected);
    // Clears the slots of the expected reply.
    void clearReply();
    // Collects reply bytes until the expected number are there or waitSeconds passed, letting
    // events run meanwhile. Returns Ok, NoResponse (nothing came), ReplyIncomplete (too few
    // came) or the port's run-time error.
    Result readReply(int waitSeconds);
    // One more byte into slot 0, without clearing the buffer.
    Result readOne(int waitSeconds);
    ReplyBuffer& reply() { return reply_; }
    const ReplyBuffer& reply() const { return reply_; }

    // Lets events run for ms milliseconds, blocking between them; never spins.
    void waitWithEvents(int ms);
    // Sets the PC clock to the given time, keeping its seconds; Ok or the clock's run-time error.
    Result setPcTime(int hours, int minutes);

    DriverSettings settings() const { return context_.settings(); }
    InterfaceMemory& memory() { return context_.memory; }
    const InterfaceMemory& memory() const { return context_.memory; }
    Clock& clock() { return context_.clock; }
    EventPump& pump() { return context_.pump; }
    UiSink& ui() { return context_.ui; }
    SerialPort& port() { return port_; }
    const std::string& lineSettings() const { return lineSettings_; }

private:
    void reportOpenFailure(int number, const std::string& description);

    SerialPort& port_;
    DriverContext context_;
    std::string lineSettings_;
    ReplyBuffer reply_;
};

// A house or unit index 0..15; any other value is a fault of the caller (errnum::InvalidArgument).
int CheckedIndex(int index, const char* what);

} // namespace domira
