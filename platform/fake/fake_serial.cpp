#include "platform/fake/fake_serial.h"

#include <algorithm>

namespace domira::fake {

void FakeSerial::arrive(std::vector<uint8_t> bytes, int64_t afterMs, int64_t gapMs) {
    deliver(bytes, afterMs, gapMs);
}

void FakeSerial::expect(std::vector<uint8_t> trigger, std::vector<uint8_t> reply, int64_t delayMs,
                        int64_t gapMs) {
    rules_.push_back({std::move(trigger), std::move(reply), delayMs, gapMs});
}

void FakeSerial::disappear(int64_t afterMs) {
    world_.schedule(afterMs, [this] {
        lost_ = true;
        input_.clear();
    });
}

void FakeSerial::reappear() {
    lost_ = false;
    open_ = false;
}

std::vector<uint8_t> FakeSerial::writtenBytes() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(written_.size());
    for (const auto& w : written_)
        bytes.push_back(w.byte);
    return bytes;
}

void FakeSerial::setPortNumber(int port) {
    port_ = port;
}

void FakeSerial::setSettings(const std::string& settings) {
    if (settingsError_)
        throw *settingsError_;
    settings_ = settings;
    ++settingsApplied_;
}

void FakeSerial::open() {
    if (openError_)
        throw *openError_;
    if (lost_)
        throw RunError(errnum::DeviceLost, "The serial device is not connected");
    if (open_)
        throw RunError(errnum::DeviceLost, "The serial port is already open");
    open_ = true;
    ++opens_;
}

void FakeSerial::close() {
    if (!open_)
        return;
    open_ = false;
    ++closes_;
    input_.clear();
}

void FakeSerial::requireUsable(const char* what) const {
    if (lost_)
        throw RunError(errnum::DeviceLost,
                       std::string("The serial device was disconnected (") + what + ")");
    if (!open_)
        throw RunError(errnum::PortNotOpen,
                       std::string("The serial port is not open (") + what + ")");
}

int FakeSerial::waitingCount() {
    requireUsable("waiting count");
    return static_cast<int>(input_.size());
}

void FakeSerial::discardInput() {
    requireUsable("discard");
    input_.clear();
    ++discards_;
}

uint8_t FakeSerial::readByte() {
    requireUsable("read");
    if (input_.empty())
        throw RunError(errnum::DeviceLost, "Read with no byte waiting");
    uint8_t b = input_.front();
    input_.pop_front();
    return b;
}

void FakeSerial::writeByte(uint8_t byte) {
    requireUsable("write");
    written_.push_back({byte, world_.nowMs()});
    sinceMatch_.push_back(byte);
    if (echo_ && !silent_)
        deliver({byte}, 0, 0);
    matchScript();
    if (onWrite)
        onWrite(byte);
}

void FakeSerial::setModemLines(bool dtr, bool rts) {
    requireUsable("modem lines");
    lines_.push_back({dtr, rts, world_.nowMs()});
}

void FakeSerial::matchScript() {
    if (rules_.empty())
        return;
    const Rule& rule = rules_.front();
    if (sinceMatch_.size() < rule.trigger.size() ||
        !std::equal(rule.trigger.rbegin(), rule.trigger.rend(), sinceMatch_.rbegin()))
        return;
    Rule fired = rules_.front();
    rules_.pop_front();
    sinceMatch_.clear();
    if (silent_)
        return;
    std::vector<uint8_t> reply = fired.reply;
    if (replyLimit_ >= 0 && static_cast<int>(reply.size()) > replyLimit_)
        reply.resize(replyLimit_);
    deliver(reply, fired.delayMs, fired.gapMs);
}

void FakeSerial::deliver(const std::vector<uint8_t>& bytes, int64_t afterMs, int64_t gapMs) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = bytes[i];
        world_.schedule(afterMs + static_cast<int64_t>(i) * gapMs, [this, b] {
            if (open_ && !lost_) {
                input_.push_back(b);
                if (onBytesArrived)
                    onBytesArrived();
            }
        });
    }
}

} // namespace domira::fake
