#pragma once

#include "core/drivers/serial/serial_interface.h"

#include <span>
#include <string>
#include <vector>

namespace domira {

// The CP290 on its serial port (600 baud): direct commands with a 16-byte attention sequence, a
// clock with weekday and no seconds, and reports of the commands it transmitted.
class Cp290Interface : public SerialInterface {
public:
    using SerialInterface::SerialInterface;

    // A failure of the serial port reads as no response.
    Result send(const X10Command& command) override;
    ClockReading readClock(bool setPcClock) override;
    // Sets the interface clock to the PC's at the start of the next minute.
    Result setClock() override;
    std::string serveIncoming() override;

    // Sets the interface clock to this weekday (1 = Sunday) and time.
    Result setClockTo(int dayOfWeek, int hours, int minutes);

private:
    Result sendDirect(const X10Command& command);
    void tellSent(const X10Command& command);
};

// What a command performed put on the power line: the address, then the function.
SentTraffic Cp290SentEvents(const X10Command& command);
// The CP290's attention sequence, after discarding what is waiting.
void SendCp290Sync(SerialSession& session);
// Whether the four reply bytes from slot start add up to the fifth.
bool Cp290ChecksumOk(const ReplyBuffer& reply, int start);
// The text of a 12-byte report of a transmitted command ("ON~A 1-3"), or "Transmission Error".
std::string DecodeCp290Report(std::span<const int> report);
// " 1-3 5" for a string of 16 unit bits ("1110100000000000").
std::string Cp290UnitList(const std::string& unitBits);

} // namespace domira
