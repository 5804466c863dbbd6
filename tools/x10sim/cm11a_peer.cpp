#include "tools/x10sim/cm11a_peer.h"

#include <chrono>
#include <ctime>

#include "tools/x10sim/upload.h"

namespace domira::x10sim {

namespace {

constexpr std::uint8_t kAck = 0x00;
constexpr std::uint8_t kReady = 0x55;
constexpr std::uint8_t kPoll = 0x5A;
constexpr std::uint8_t kPollAnswer = 0xC3;
constexpr std::uint8_t kFilterFail = 0xF3;
constexpr int kPowerFailRepeats = 5;
constexpr std::uint8_t kFirmwareRevision = 0x01;
constexpr std::uint8_t kEepromBlock = 0xFB;
constexpr std::size_t kEepromBlockSize = 19;
constexpr std::uint8_t kMacroReport = 0x5B;
constexpr int kLongestDelay = 240;
constexpr int kLongestChain = 16;
constexpr int kSecurityMinutes = 60;

// Bit 2 marks a header of a standard transmission: 0x04 address, 0x06 function, n*8+6 dim.
bool isHeader(std::uint8_t byte) {
    return (byte & 0x04) != 0;
}

} // namespace

Cm11aPeer::Cm11aPeer(SimContext& ctx, bool cp10a) : Peer(ctx), cp10a_(cp10a) {
    scheduleMinute();
}

bool Cm11aPeer::midExchange() const {
    // Waiting for the 0x00 after a set-clock checksum is not an exchange: Domira never sends it.
    return stage_ == Stage::Header || stage_ == Stage::SetClock || stage_ == Stage::EepromBlock ||
           (stage_ == Stage::AwaitAck && (ackIsTransmission_ || ackIsEeprom_));
}

void Cm11aPeer::expire() {
    if (stage_ == Stage::Header || stage_ == Stage::SetClock || stage_ == Stage::EepromBlock)
        noteIncomplete(message_);
    else if (stage_ == Stage::AwaitAck && ackIsTransmission_)
        ctx_.log.line("note no 0x00 after checksum, " + hexBytes(message_) + " not transmitted");
    else if (stage_ == Stage::AwaitAck && ackIsEeprom_)
        ctx_.log.line("note no 0x00 after checksum, EEPROM block not written");
    stage_ = Stage::Idle;
    message_.clear();
}

void Cm11aPeer::receive(std::uint8_t byte) {
    switch (stage_) {
    case Stage::Header:
        message_.push_back(byte);
        finishHeaderMessage();
        break;
    case Stage::SetClock:
        message_.push_back(byte);
        if (message_.size() == setClockLength())
            finishSetClock();
        break;
    case Stage::EepromBlock:
        message_.push_back(byte);
        if (message_.size() == kEepromBlockSize)
            finishEepromBlock();
        break;
    case Stage::AwaitAck:
        if (byte == kAck) {
            if (ackIsEeprom_)
                writeEepromBlock();
            else
                acknowledge();
            break;
        }
        // Domira gave up on that message (a retry, or something new): start over.
        if (ackIsTransmission_)
            ctx_.log.line("note no 0x00 after checksum, " + hexBytes(message_) +
                          " not transmitted");
        if (ackIsEeprom_)
            ctx_.log.line("note no 0x00 after checksum, EEPROM block not written");
        ackIsEeprom_ = false;
        stage_ = Stage::Idle;
        startMessage(byte);
        break;
    case Stage::Idle:
        startMessage(byte);
        break;
    }
    touch();
}

void Cm11aPeer::startMessage(std::uint8_t byte) {
    message_ = {byte};
    if (byte == kPollAnswer && pollOut_) {
        ctx_.log.line("rx C3");
        servePoll();
    } else if (byte == statusRequestByte()) {
        ctx_.log.line("rx " + hexBytes(message_));
        answerStatus();
    } else if (byte == setClockByte()) {
        stage_ = Stage::SetClock;
    } else if (byte == kEepromBlock) {
        stage_ = Stage::EepromBlock;
    } else if (isHeader(byte)) {
        stage_ = Stage::Header;
    } else if (byte == kFilterFail && filterFailOut_) {
        ctx_.log.line("rx F3");
        ctx_.log.line("note filter-fail poll answered");
        filterFailOut_ = false;
    } else {
        ctx_.log.line("rx " + hexBytes(message_));
        ctx_.log.line("note unexpected byte ignored");
    }
}

void Cm11aPeer::finishHeaderMessage() {
    ctx_.log.line("rx " + hexBytes(message_));
    stage_ = Stage::AwaitAck;
    ackIsTransmission_ = true;
    ctx_.wire.answer({{sum8(message_, 0, 2)}, {0}});
}

void Cm11aPeer::acknowledge() {
    ctx_.log.line("rx 00");
    stage_ = Stage::Idle;
    if (ackIsTransmission_) {
        std::uint8_t header = message_.at(0);
        std::uint8_t code = message_.at(1);
        int house = indexOfX10Code(code >> 4);
        if (header & 0x02)
            ctx_.modules.x10Function(house, code & 0x0F, header >> 3);
        else
            ctx_.modules.address(house, indexOfX10Code(code & 0x0F) + 1);
    }
    message_.clear();
    ctx_.wire.answer({{kReady}, {}});
}

void Cm11aPeer::finishSetClock() {
    const Bytes& m = message_;
    ctx_.log.line("rx " + hexBytes(m));
    int seconds = m[1], minutes = m[2], halfHours = m[3];
    int yearDay = m[4] + ((m[5] & 0x80) ? 256 : 0);
    int dayMask = m[5] & 0x7F;
    if (seconds > 59 || minutes > 119 || halfHours > 11 || yearDay > 365) {
        ctx_.log.line("note clock values out of range, clock unchanged");
    } else {
        int hours = halfHours * 2 + minutes / 60;
        ctx_.clock.setYearDay(yearDay, hours, minutes % 60, seconds);
        ctx_.house = indexOfX10Code(m[6] >> 4);
        std::string text = "clock set " + timeText(hours, minutes % 60, seconds) + " day " +
                           hexByte(static_cast<std::uint8_t>(dayMask)) + " yday " +
                           std::to_string(yearDay) + " house " + houseLetter(ctx_.house);
        if (cp10a_) {
            ctx_.cp10aStatus = m[7];
            text += " status " + hexByte(m[7]);
        }
        ctx_.log.line(text);
    }
    if (powerFailsLeft_ > 0 || powerFailTimer_ != 0) {
        powerFailsLeft_ = 0;
        ctx_.scheduler.cancel(powerFailTimer_);
        powerFailTimer_ = 0;
        ctx_.log.line("note power-fail polls stopped");
    }
    stage_ = Stage::AwaitAck;
    ackIsTransmission_ = false;
    ctx_.wire.answer({{sum8(m, 0, m.size())}, {0}});
    clockChanged();
}

// 0xFB, the address high byte first, 16 bytes: answered by the sum of the 18 after 0xFB,
// written once Domira acknowledges it.
void Cm11aPeer::finishEepromBlock() {
    ctx_.log.line("rx " + hexBytes(message_));
    stage_ = Stage::AwaitAck;
    ackIsTransmission_ = false;
    ackIsEeprom_ = true;
    ctx_.wire.answer({{sum8(message_, 1, message_.size())}, {0}});
}

void Cm11aPeer::writeEepromBlock() {
    ctx_.log.line("rx 00");
    stage_ = Stage::Idle;
    ackIsEeprom_ = false;
    int address = message_.at(1) << 8 | message_.at(2);
    Bytes data(message_.begin() + 3, message_.end());
    if (eeprom_.write(address, data))
        ctx_.log.line("eeprom block " + hexByte(static_cast<std::uint8_t>(address >> 8)) +
                      hexByte(static_cast<std::uint8_t>(address & 0xFF)).substr(2) + " written");
    else
        ctx_.log.line("note eeprom block past the end ignored");
    message_.clear();
    ctx_.wire.answer({{kReady}, {}});
}

void Cm11aPeer::clockChanged() {
    ctx_.scheduler.cancel(minuteTimer_);
    minuteTimer_ = 0;
    // The minute the clock now shows counts as seen: a timer fires when its minute begins.
    std::tm t = ctx_.clock.now();
    lastMinuteChecked_ = t.tm_yday * 1440L + t.tm_hour * 60 + t.tm_min;
    scheduleMinute();
}

void Cm11aPeer::scheduleMinute() {
    std::tm t = ctx_.clock.now();
    minuteTimer_ = ctx_.scheduler.after(std::chrono::seconds(60 - t.tm_sec), [this] {
        minuteTimer_ = 0;
        minuteTick();
    });
}

void Cm11aPeer::minuteTick() {
    std::tm t = ctx_.clock.now();
    // A timer that woke a moment early waits for the minute to begin.
    if (t.tm_sec >= 58) {
        minuteTimer_ =
            ctx_.scheduler.after(std::chrono::seconds(60 - t.tm_sec), [this] { minuteTick(); });
        return;
    }
    long key = t.tm_yday * 1440L + t.tm_hour * 60 + t.tm_min;
    if (key != lastMinuteChecked_) {
        lastMinuteChecked_ = key;
        const int minute = t.tm_hour * 60 + t.tm_min;
        for (const EepromTimer& timer : eeprom_.timers()) {
            if (!(timer.dayMask & (1 << t.tm_wday)) || t.tm_yday < timer.firstDay ||
                t.tm_yday > timer.lastDay)
                continue;
            auto fire = [&](int at, bool security, int macro) {
                if (at != minute)
                    return;
                if (!security) {
                    ctx_.log.line("timer " + timeText(t.tm_hour, t.tm_min, 0) + " starts macro " +
                                  std::to_string(macro));
                    runMacro(macro, kLongestChain, true);
                    return;
                }
                int late = static_cast<int>(random_() % (kSecurityMinutes + 1));
                ctx_.log.line("timer " + timeText(t.tm_hour, t.tm_min, 0) +
                              " (security) starts macro " + std::to_string(macro) + " in " +
                              std::to_string(late) + " min");
                ctx_.scheduler.after(std::chrono::minutes(late),
                                     [this, macro] { runMacro(macro, kLongestChain, true); });
            };
            fire(timer.startMinute, timer.startSecurity, timer.startMacro);
            if (timer.hasStop())
                fire(timer.stopMinute, timer.stopSecurity, timer.stopMacro);
        }
    }
    scheduleMinute();
}

// A macro runs after its delay; the interface reports its address at once. A macro right
// after it with a delay of its own runs next, that delay counted from this one's end.
void Cm11aPeer::runMacro(int address, int chainLeft, bool report) {
    std::optional<EepromMacro> macro = eeprom_.macroAt(address);
    if (!macro || macro->delay > kLongestDelay) {
        ctx_.log.line("note no macro at " + std::to_string(address));
        return;
    }
    if (report)
        whenIdle([this, address] {
            ctx_.wire.send({kMacroReport, static_cast<std::uint8_t>(0x80 | (address >> 8 & 0x03)),
                            static_cast<std::uint8_t>(address & 0xFF)});
        });
    auto perform = [this, m = *macro, chainLeft] {
        performMacro(m);
        std::optional<EepromMacro> next = eeprom_.macroAt(m.address + m.size);
        if (chainLeft > 1 && next && next->delay > 0 && next->delay <= kLongestDelay)
            runMacro(next->address, chainLeft - 1, false);
    };
    if (macro->delay == 0)
        perform();
    else
        ctx_.scheduler.after(std::chrono::minutes(macro->delay), perform);
}

void Cm11aPeer::performMacro(const EepromMacro& macro) {
    for (const EepromMacroElement& e : macro.elements) {
        ctx_.log.line("macro " + std::to_string(macro.address) + " sends " + Eeprom::describe(e));
        for (int unit : e.units)
            ctx_.modules.address(e.house, unit);
        ctx_.modules.x10Function(e.house, e.function, e.dim);
    }
}

Bytes Cm11aPeer::statusReply() const {
    std::tm t = ctx_.clock.now();
    Bytes reply = {
        0xFF,
        0xFF, // battery timer: freshly cleared
        static_cast<std::uint8_t>(t.tm_sec),
        static_cast<std::uint8_t>(t.tm_min + (t.tm_hour % 2) * 60),
        static_cast<std::uint8_t>(t.tm_hour / 2),
        static_cast<std::uint8_t>(t.tm_yday & 0xFF),
        static_cast<std::uint8_t>((1 << t.tm_wday) | (t.tm_yday >= 256 ? 0x80 : 0)),
        static_cast<std::uint8_t>(x10Code(ctx_.house) << 4 | kFirmwareRevision),
    };
    if (cp10a_)
        reply.push_back(static_cast<std::uint8_t>(ctx_.cp10aStatus));
    // Monitored house, units 16..9 then 8..1: addressed, on, dimmed.
    unsigned on = 0, dimmed = 0;
    for (int unit = 1; unit <= 16; ++unit) {
        const auto& m = ctx_.modules.module(ctx_.house, unit);
        if (m.on)
            on |= 1u << (unit - 1);
        if (m.on && m.level < kFullLevel)
            dimmed |= 1u << (unit - 1);
    }
    for (unsigned bits : {0u, on, dimmed}) {
        reply.push_back(static_cast<std::uint8_t>(bits >> 8));
        reply.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    }
    return reply;
}

void Cm11aPeer::answerStatus() {
    ctx_.wire.answer({statusReply(), {}});
}

void Cm11aPeer::queueUpload(Bytes upload) {
    uploads_.push_back(std::move(upload));
    if (!pollOut_ && uploads_.size() == 1)
        pollNext();
}

void Cm11aPeer::pollNext() {
    whenIdle([this] {
        if (pollOut_ || uploads_.empty())
            return;
        pollOut_ = true;
        extraPollsLeft_ = extraPolls_;
        ctx_.wire.send({kPoll});
    });
}

void Cm11aPeer::servePoll() {
    if (extraPollsLeft_ > 0) {
        --extraPollsLeft_;
        ctx_.wire.answer({{kPoll}, {}});
        return;
    }
    pollOut_ = false;
    Bytes upload = std::move(uploads_.front());
    uploads_.pop_front();
    ctx_.wire.answer({upload, {}});
    if (!uploads_.empty())
        pollNext();
}

void Cm11aPeer::sendPowerFail() {
    powerFailTimer_ = 0;
    whenIdle([this] {
        if (powerFailsLeft_ <= 0)
            return;
        --powerFailsLeft_;
        ctx_.wire.send({powerFailByte()});
        if (powerFailsLeft_ > 0)
            powerFailTimer_ =
                ctx_.scheduler.after(std::chrono::seconds(1), [this] { sendPowerFail(); });
    });
}

bool Cm11aPeer::command(const Words& words, std::string& error) {
    const std::string& verb = words.at(0);
    Words args(words.begin() + 1, words.end());
    if (verb == "poll") {
        std::optional<Bytes> upload = parseHexBytes(args, 0, error);
        if (!upload)
            return true;
        if (upload->empty())
            error = "poll needs the upload bytes: size mask data...";
        else
            queueUpload(std::move(*upload));
    } else if (verb == "heard") {
        Bytes upload;
        error = buildUpload(args, upload);
        if (error.empty())
            queueUpload(std::move(upload));
    } else if (verb == "extrapolls") {
        auto n = args.size() == 1 ? parseNumber(args[0], 0, 100) : std::nullopt;
        if (!n)
            error = "extrapolls needs a count 0..100";
        else
            extraPolls_ = static_cast<int>(*n);
    } else if (verb == "powerfail") {
        auto n = args.empty()       ? std::optional<long>(kPowerFailRepeats)
                 : args.size() == 1 ? parseNumber(args[0], 1, kPowerFailRepeats)
                                    : std::nullopt;
        if (!n) {
            error = "powerfail takes a count of polls 1..5 (default 5)";
            return true;
        }
        bool running = powerFailsLeft_ > 0;
        powerFailsLeft_ = static_cast<int>(*n);
        if (!running)
            sendPowerFail();
    } else if (verb == "eeprom") {
        for (const std::string& line : eeprom_.describe())
            ctx_.log.line(line);
    } else if (verb == "filterfail") {
        if (!cp10a_) {
            error = "filterfail is a CP10A poll";
            return true;
        }
        whenIdle([this] {
            filterFailOut_ = true;
            ctx_.wire.send({kFilterFail});
        });
    } else {
        return false;
    }
    return true;
}

} // namespace domira::x10sim
