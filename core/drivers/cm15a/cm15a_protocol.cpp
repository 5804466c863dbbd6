#include "core/drivers/cm15a/cm15a_protocol.h"

#include "core/drivers/x10rf/rf_report.h"
#include "core/modules/levels.h"
#include "core/x10/cm11a_wire.h"
#include "core/x10/code_tables.h"

namespace domira::cm15a {

namespace {

using cm11a::AddressHeader;
using cm11a::ExtendedHeader;
using cm11a::FunctionHeader;
constexpr uint8_t RfSend = 0xEB;
constexpr uint8_t SetClock = 0x9B;
constexpr uint8_t PowerLineReport = 0x5A;
constexpr uint8_t RfReport = 0x5D;
constexpr uint8_t ClockRequest = 0xA5;
constexpr int MaxDimSteps = 22;

// What follows the size byte of a power-line report: one address, one function, a dim's amount
// then its function, or an extended code received (command, data, unit, house and function).
constexpr uint8_t HeardAddress = 0x00;
constexpr uint8_t HeardFunction = 0x01;
constexpr uint8_t HeardDim = 0x02;
constexpr uint8_t HeardExtended = 0x08;

bool InRange(int v) {
    return v >= 0 && v < 16;
}

uint8_t HouseCode(int house) {
    static const HouseCodeTableT codes = [] {
        HouseCodeTableT table;
        FillHouseCodeTable(table);
        return table;
    }();
    return static_cast<uint8_t>(codes[house]);
}

uint8_t UnitCode(int unit) {
    return static_cast<uint8_t>(HouseCode(unit) >> 4);
}

std::string AddressText(uint8_t b) {
    return HouseLetter(HighNibble(b)) + "~" + UnitNumberText(LowNibble(b)) + "~";
}

std::string FunctionText(uint8_t b) {
    return HouseLetter(HighNibble(b)) + "~" + FunctionName(LowNibble(b)) + "~";
}

Received PowerLine(std::span<const uint8_t> f) {
    Received r;
    r.kind = Received::Kind::PowerLine;
    if (f.size() < 4 || f[1] + 2u != f.size())
        return {Received::Kind::Unknown, {}, {}, rf::UndecodedText(f)};
    auto data = f.subspan(2);
    if (data[0] == HeardAddress && data.size() == 2) {
        r.events.push_back(PowerLineEvent::address(HouseIndexOfCode(HighNibble(data[1])),
                                                   UnitIndexOfCode(LowNibble(data[1]))));
        r.text = AddressText(data[1]);
    } else if (data[0] == HeardFunction && data.size() == 2) {
        r.events.push_back(
            PowerLineEvent::functionFor(HouseIndexOfCode(HighNibble(data[1])), LowNibble(data[1])));
        r.text = FunctionText(data[1]);
    } else if (data[0] == HeardDim && data.size() == 3) {
        int steps = data[1] >> 3;
        if (steps > MaxDimSteps)
            steps = MaxDimSteps;
        int fn = LowNibble(data[2]);
        r.events.push_back(PowerLineEvent::functionFor(
            HouseIndexOfCode(HighNibble(data[2])), fn,
            fn == x10::Dim || fn == x10::Bright ? AmountOfSteps(steps) : -1));
        r.text = FunctionText(data[2]) + std::to_string(steps) + "~";
    } else if (data[0] == HeardExtended && data.size() == 5) {
        uint8_t houseAndFunction = data[4];
        PowerLineEvent e = PowerLineEvent::functionFor(
            HouseIndexOfCode(HighNibble(houseAndFunction)), x10::ExtendedCode);
        e.extendedUnit = UnitIndexOfCode(LowNibble(data[3]));
        e.extendedData = data[2];
        e.extendedCommand = data[1];
        r.events.push_back(e);
        r.text = HouseLetter(HighNibble(houseAndFunction)) + "~" +
                 UnitNumberText(LowNibble(data[3])) + "~" + FunctionName(x10::ExtendedCode) + "~" +
                 std::to_string(data[2]) + "~" + std::to_string(data[1]) + "~";
    } else {
        return {Received::Kind::Unknown, {}, {}, rf::UndecodedText(f)};
    }
    return r;
}

Received Rf(std::span<const uint8_t> f) {
    // Some firmware repeats the report byte.
    while (f.size() > 1 && f[1] == RfReport)
        f = f.subspan(1);
    auto message = rf::DecodeRfReport(f.subspan(1));
    if (!message)
        return {Received::Kind::Unknown, {}, {}, rf::UndecodedText(f)};
    return {Received::Kind::Rf, {}, message, rf::RfText(*message)};
}

} // namespace

std::optional<Frame> AddressFrame(int house, int unit) {
    if (!InRange(house) || !InRange(unit))
        return std::nullopt;
    return Frame{AddressHeader, static_cast<uint8_t>(HouseCode(house) | UnitCode(unit))};
}

std::optional<Frame> FunctionFrame(int house, int function, int dimSteps) {
    if (!InRange(house) || !InRange(function) || dimSteps > MaxDimSteps)
        return std::nullopt;
    int steps = dimSteps < 0 ? 0 : dimSteps;
    return Frame{static_cast<uint8_t>(FunctionHeader | (steps << 3)),
                 static_cast<uint8_t>(HouseCode(house) | function)};
}

std::optional<Frame> ExtendedFrame(int house, int unit, uint8_t data, uint8_t command) {
    if (!InRange(house) || !InRange(unit))
        return std::nullopt;
    return Frame{ExtendedHeader, static_cast<uint8_t>(HouseCode(house) | x10::ExtendedCode),
                 UnitCode(unit), data, command};
}

std::optional<Frame> RfFrame(const rf::StandardCommand& command) {
    auto bytes = rf::EncodeStandard(command);
    if (!bytes)
        return std::nullopt;
    return Frame{RfSend, rf::StandardReport, (*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
}

Frame ClockFrame(const LocalDateTime& now, int house) {
    int dayMask = 1 << ((now.weekday - 1) & 7);
    int yearDay = now.yearDay;
    if (yearDay >= 256) {
        dayMask |= 0x80;
        yearDay -= 256;
    }
    int minute = now.minute + (now.hour % 2 == 1 ? 60 : 0);
    return Frame{SetClock,
                 static_cast<uint8_t>(now.second),
                 static_cast<uint8_t>(minute),
                 static_cast<uint8_t>(now.hour / 2),
                 static_cast<uint8_t>(yearDay),
                 static_cast<uint8_t>(dayMask),
                 InRange(house) ? HouseCode(house) : uint8_t{0},
                 0x00};
}

Received Decode(std::span<const uint8_t> f) {
    if (f.empty())
        return {Received::Kind::Unknown, {}, {}, rf::UndecodedText(f)};
    switch (f[0]) {
    case Ready:
        return {Received::Kind::Ready, {}, {}, {}};
    case ClockRequest:
        return {Received::Kind::ClockRequest, {}, {}, {}};
    case PowerLineReport:
        return PowerLine(f);
    case RfReport:
        return Rf(f);
    default:
        return {Received::Kind::Unknown, {}, {}, rf::UndecodedText(f)};
    }
}

} // namespace domira::cm15a
