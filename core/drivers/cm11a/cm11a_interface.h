#pragma once

#include "core/drivers/sent_events.h"
#include "core/drivers/serial/serial_interface.h"

#include <string>
#include <vector>

namespace domira {

// The CM11A on its serial port (4800 baud), and its variant the CP10A (another status request,
// a status value in its clock setting, a filter-fail poll): each command byte pair answered by
// a checksum, polls for what it heard, a clock set only with what a status read taught.
class Cm11aInterface : public SerialInterface {
public:
    using SerialInterface::SerialInterface;

    // A failing or vanished device gives its run-time error as the result.
    Result send(const X10Command& command) override;
    // Its clock, and on first use the monitored house code (and the CP10A's status value).
    ClockReading readClock(bool setPcClock) override;
    Result setClock() override;
    std::string serveIncoming() override;
    // Block by block, each answered by its checksum (sent again on a wrong one, three tries),
    // acknowledged, and reported written with 0x55. Stops at the first block that fails.
    Result storeProgram(const std::vector<uint8_t>& image) override;
    int programCapacity() const override;

protected:
    bool learntFromStatus() const override;

private:
    bool isCp10a() const { return traits().kind == CP10A; }
    Result sendDirect(const X10Command& command);
    Result sendAddress(int addressByte);
    struct Echo {
        int offset;    // where the status reply starts: 1 when the port echoed the request
        Result result; // of the read that looked for the echo
    };
    Echo echoOffset();
    void takeStatus(int offset, ClockReading& reading);
    ClockReading statusRequest(bool setPcClock);
    Result setClockNow();
    std::string receiveUpload(int n);
    std::string servePoll();
    std::string powerFailPoll();
    std::string storedMacroRun();
    Result storeBlocks(const std::vector<uint8_t>& image);
    Result storeBlock(const std::vector<uint8_t>& image, int k);
};

} // namespace domira
