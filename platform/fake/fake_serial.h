#pragma once

#include "platform/fake/fake_world.h"
#include "platform/run_error.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace domira::fake {

// A scripted serial device on a FakeWorld.
//
// - Every byte the host writes is recorded with the virtual time of the write.
// - Bytes reach the host through the world's scheduler, so their arrival ends a
//   FakeWorld::waitForEvents like any other event. Bytes arriving while the port is closed are
//   lost, as on a real line.
// - A script is a queue of rules: once the host has written a rule's trigger bytes (since the
//   previous rule fired), its reply arrives delayMs later. Only the front rule is matched, so the
//   script runs in order. onWrite sees every written byte for anything a script cannot say.
// - Faults: silent (scripted replies and echoes dropped), a reply limit (each reply cut to its
//   first n bytes), echo (every written byte comes back), disappear (every operation then throws
//   RunError(errnum::DeviceLost)), and failures of open or of the settings step.
// - Operations other than open, close and the setters on a closed port throw
//   RunError(errnum::PortNotOpen), as the Qt port does.
class FakeSerial : public SerialPort {
public:
    struct Written {
        uint8_t byte;
        int64_t atMs; // FakeWorld::nowMs() of the write
    };
    // One setting of the modem lines.
    struct Lines {
        bool dtr, rts;
        int64_t atMs;
    };

    explicit FakeSerial(FakeWorld& world) : world_(world) {}

    // --- script ---
    // Makes bytes available afterMs from now, byte i at afterMs + i * gapMs.
    void arrive(std::vector<uint8_t> bytes, int64_t afterMs = 0, int64_t gapMs = 0);
    // After the host has written trigger, reply arrives delayMs later (byte i at + i * gapMs).
    void expect(std::vector<uint8_t> trigger, std::vector<uint8_t> reply, int64_t delayMs = 0,
                int64_t gapMs = 0);
    int pendingRules() const { return static_cast<int>(rules_.size()); }
    // Drops the rules not yet fired and forgets what was written towards them.
    void clearScript() {
        rules_.clear();
        sinceMatch_.clear();
    }
    // Called after each written byte has been recorded (also when silent).
    std::function<void(uint8_t)> onWrite;

    // --- faults ---
    void setSilent(bool on) { silent_ = on; }
    void setReplyLimit(int maxBytes) { replyLimit_ = maxBytes; } // -1: whole replies
    void setEcho(bool on) { echo_ = on; }
    // From afterMs on the device is gone; reappear() brings it back (closed).
    void disappear(int64_t afterMs = 0);
    void reappear();
    // Every open() throws this error until cleared with std::nullopt.
    void failOpen(std::optional<RunError> error) { openError_ = std::move(error); }
    // Every setSettings() throws this error until cleared.
    void failSettings(std::optional<RunError> error) { settingsError_ = std::move(error); }

    // --- observations ---
    const std::vector<Written>& written() const { return written_; }
    std::vector<uint8_t> writtenBytes() const;
    void clearWritten() { written_.clear(); }
    const std::vector<Lines>& lineChanges() const { return lines_; }
    int portNumber() const { return port_; }
    const std::string& settings() const { return settings_; }
    int settingsApplied() const { return settingsApplied_; }
    int opens() const { return opens_; }
    int closes() const { return closes_; }
    int discards() const { return discards_; }
    // Bytes that arrived and have not been read or discarded.
    int buffered() const { return static_cast<int>(input_.size()); }

    // --- SerialPort ---
    void setPortNumber(int port) override;
    void setSettings(const std::string& settings) override;
    bool isOpen() const override { return open_; }
    void open() override;
    void close() override;
    int waitingCount() override;
    void discardInput() override;
    uint8_t readByte() override;
    void writeByte(uint8_t byte) override;
    void setModemLines(bool dtr, bool rts) override;

private:
    struct Rule {
        std::vector<uint8_t> trigger, reply;
        int64_t delayMs, gapMs;
    };
    void requireUsable(const char* what) const;
    void deliver(const std::vector<uint8_t>& bytes, int64_t afterMs, int64_t gapMs);
    void matchScript();

    FakeWorld& world_;
    bool open_ = false;
    bool lost_ = false;
    bool silent_ = false;
    bool echo_ = false;
    int replyLimit_ = -1;
    int port_ = 0;
    std::string settings_;
    int settingsApplied_ = 0, opens_ = 0, closes_ = 0, discards_ = 0;
    std::optional<RunError> openError_, settingsError_;
    std::deque<uint8_t> input_;
    std::vector<Written> written_;
    std::vector<Lines> lines_;
    std::vector<uint8_t> sinceMatch_;
    std::deque<Rule> rules_;
};

} // namespace domira::fake
