#pragma once

#include <deque>
#include <optional>
#include <random>

#include "tools/x10sim/eeprom.h"
#include "tools/x10sim/peer.h"

namespace domira::x10sim {

// The CM11A and the CP10A: two-byte header/code messages answered by a checksum, 0x00 to go
// ahead, 0x55 when done; status and clock messages; polls for uploads of heard traffic,
// power-fail and (CP10A) filter-fail polls.
class Cm11aPeer : public Peer {
public:
    Cm11aPeer(SimContext& ctx, bool cp10a);

    void receive(std::uint8_t byte) override;
    bool command(const Words& words, std::string& error) override;
    void clockChanged() override;

    const Eeprom& eeprom() const { return eeprom_; }

    std::uint8_t statusRequestByte() const { return cp10a_ ? 0x6B : 0x8B; }
    std::uint8_t setClockByte() const { return cp10a_ ? 0x7B : 0x9B; }
    std::size_t setClockLength() const { return cp10a_ ? 8 : 7; }
    std::uint8_t powerFailByte() const { return cp10a_ ? 0xA6 : 0xA5; }

protected:
    bool midExchange() const override;
    void expire() override;

private:
    enum class Stage { Idle, Header, SetClock, EepromBlock, AwaitAck };

    void startMessage(std::uint8_t byte);
    void finishHeaderMessage();
    void finishSetClock();
    void acknowledge();
    void servePoll();
    void pollNext();
    void sendPowerFail();
    void answerStatus();
    Bytes statusReply() const;
    void queueUpload(Bytes upload);
    void finishEepromBlock();
    void writeEepromBlock();
    // The stored program: its timers are looked at once a minute by the interface clock.
    void scheduleMinute();
    void minuteTick();
    void runMacro(int address, int chainLeft, bool report);
    void performMacro(const EepromMacro& macro);

    bool cp10a_;
    Stage stage_ = Stage::Idle;
    Bytes message_;
    bool ackIsTransmission_ = false; // the message waiting for 0x00 goes onto the power line
    bool ackIsEeprom_ = false;       // the message waiting for 0x00 is an EEPROM block

    Eeprom eeprom_;
    Scheduler::Id minuteTimer_ = 0;
    long lastMinuteChecked_ = -1; // year day * 1440 + minute of the day
    std::minstd_rand random_{20240101};

    std::deque<Bytes> uploads_;
    bool pollOut_ = false; // 0x5A sent, waiting for 0xC3
    int extraPolls_ = 0;
    int extraPollsLeft_ = 0;

    int powerFailsLeft_ = 0;
    Scheduler::Id powerFailTimer_ = 0;
    bool filterFailOut_ = false;
};

} // namespace domira::x10sim
