#include "tools/x10sim/cp290_peer.h"

namespace domira::x10sim {

namespace {

constexpr int kPreambleLength = 16;
constexpr std::uint8_t kDirect = 0x01;
constexpr std::uint8_t kSetClock = 0x02;
constexpr std::uint8_t kClockRequest = 0x04;

std::vector<int> unitsOf(std::uint8_t units9to16, std::uint8_t units1to8) {
    std::vector<int> units;
    for (int unit = 1; unit <= 16; ++unit) {
        std::uint8_t bits = unit <= 8 ? units1to8 : units9to16;
        if (bits & (0x80 >> ((unit - 1) % 8)))
            units.push_back(unit);
    }
    return units;
}

// CP290 day bitmap, Monday 0x01 .. Sunday 0x40, to a weekday counted from Sunday = 0.
std::optional<int> weekdayOf(std::uint8_t bitmap) {
    for (int bit = 0; bit < 7; ++bit)
        if (bitmap == (1 << bit))
            return (bit + 1) % 7;
    return std::nullopt;
}

} // namespace

void Cp290Peer::expire() {
    noteIncomplete(message_);
    message_.clear();
    preamble_ = 0;
    inData_ = false;
}

void Cp290Peer::receive(std::uint8_t byte) {
    message_.push_back(byte);
    if (inData_) {
        if (message_.size() == static_cast<std::size_t>(preamble_) + 1 + dataLength_)
            finishMessage();
    } else if (byte == 0xFF) {
        ++preamble_;
    } else if (preamble_ >= kPreambleLength) {
        startCommand(byte);
    } else {
        ctx_.log.line("rx " + hexBytes(message_));
        ctx_.log.line("note no preamble before " + hexBytes({byte}) + ", ignored");
        message_.clear();
        preamble_ = 0;
    }
    touch();
}

void Cp290Peer::startCommand(std::uint8_t byte) {
    switch (byte) {
    case kDirect:
        dataLength_ = 5;
        break;
    case kSetClock:
        dataLength_ = 4;
        break;
    case kClockRequest:
        dataLength_ = 0;
        break;
    default:
        ctx_.log.line("rx " + hexBytes(message_));
        ctx_.log.line("note command " + hexBytes({byte}) + " not simulated, ignored");
        message_.clear();
        preamble_ = 0;
        return;
    }
    inData_ = true;
    if (dataLength_ == 0)
        finishMessage();
}

void Cp290Peer::finishMessage() {
    ctx_.log.line("rx " + hexBytes(message_));
    std::size_t commandAt = static_cast<std::size_t>(preamble_);
    std::uint8_t command = message_.at(commandAt);
    Bytes data(message_.begin() + static_cast<long>(commandAt) + 1, message_.end());
    message_.clear();
    preamble_ = 0;
    inData_ = false;
    if (command == kClockRequest) {
        ctx_.wire.answer({clockReply(), {11}});
        return;
    }
    std::uint8_t sum = sum8(data, 0, data.size() - 1);
    if (sum != data.back()) {
        // A CP290 does not act on a damaged message; Domira will see a time-out.
        ctx_.log.line("note checksum " + hexBytes({data.back()}) + " should be " + hexBytes({sum}) +
                      ", ignored");
        return;
    }
    if (command == kDirect)
        directCommand(data);
    else
        setClock(data);
}

void Cp290Peer::directCommand(const Bytes& data) {
    std::uint8_t function = data[0];
    std::uint8_t houseByte = data[1];
    int house = indexOfX10Code(houseByte >> 4);
    int code = function & 0x0F;
    if (code > 7) {
        ctx_.log.line("note function code " + std::to_string(code) + " unknown, ignored");
        return;
    }
    ctx_.modules.cp290Direct(house, unitsOf(data[2], data[3]), code, function >> 4);
    Bytes reply = acknowledgement();
    Bytes r = report(cp290ReportCode(code), house, data[2], data[3]);
    reply.insert(reply.end(), r.begin(), r.end());
    ctx_.wire.answer({reply, {18}});
}

void Cp290Peer::setClock(const Bytes& data) {
    int minutes = data[0], hours = data[1];
    auto weekday = weekdayOf(data[2]);
    if (minutes > 59 || hours > 23 || !weekday) {
        ctx_.log.line("note clock values out of range, clock unchanged");
    } else {
        // The CP290 clock has no seconds: a setting starts the minute.
        ctx_.clock.setWeekday(*weekday, hours, minutes, 0);
        ctx_.log.line("clock set " + timeText(hours, minutes, 0) + " day " + hexByte(data[2]));
    }
    ctx_.wire.answer({acknowledgement(), {}});
}

Bytes Cp290Peer::acknowledgement() const {
    Bytes ack(6, 0xFF);
    ack.push_back(statusByte());
    return ack;
}

Bytes Cp290Peer::report(int reportCode, int house, std::uint8_t units9to16,
                        std::uint8_t units1to8) const {
    Bytes r = acknowledgement();
    r.push_back(static_cast<std::uint8_t>(x10Code(house) << 4 | (reportCode & 0x0F)));
    r.push_back(units9to16);
    r.push_back(units1to8);
    r.push_back(static_cast<std::uint8_t>(x10Code(ctx_.house) << 4));
    r.push_back(sum8(r, 7, 11));
    return r;
}

Bytes Cp290Peer::clockReply() const {
    std::tm t = ctx_.clock.now();
    Bytes r = acknowledgement();
    r.push_back(static_cast<std::uint8_t>(t.tm_min));
    r.push_back(static_cast<std::uint8_t>(t.tm_hour));
    r.push_back(static_cast<std::uint8_t>(1 << ((t.tm_wday + 6) % 7))); // Monday 0x01
    r.push_back(static_cast<std::uint8_t>(x10Code(ctx_.house) << 4));
    r.push_back(sum8(r, 7, 11));
    return r;
}

bool Cp290Peer::command(const Words& words, std::string& error) {
    if (words.at(0) != "report")
        return false;
    if (words.size() < 3) {
        error = "report needs FUNC HOUSE [UNITS...], e.g. report ON A 1 3";
        return true;
    }
    auto function = parseCp290ReportFunction(words[1]);
    auto house = parseHouse(words[2]);
    if (!function || !house) {
        error = "report needs FUNC (AUOFF ALON ON OFF DIM XLIGHT ALOFF or 0..15) and HOUSE A..P";
        return true;
    }
    unsigned bits = 0; // unit 1 in bit 15 .. unit 16 in bit 0
    for (std::size_t i = 3; i < words.size(); ++i) {
        auto unit = parseNumber(words[i], 1, 16);
        if (!unit) {
            error = "bad unit '" + words[i] + "' (1..16)";
            return true;
        }
        bits |= 0x8000u >> (*unit - 1);
    }
    Bytes r = report(*function, *house, static_cast<std::uint8_t>(bits & 0xFF),
                     static_cast<std::uint8_t>(bits >> 8));
    whenIdle([this, r] { ctx_.wire.send(r); });
    return true;
}

} // namespace domira::x10sim
