#include "core/x10/rf_frames.h"

#include <cstdio>

namespace domira::rf {

namespace {

// RF house codes in the order of their four bits: nibble 0 is M, 6 is A (house indexes, A = 0).
constexpr std::array<int, 16> HouseOfNibble = {12, 13, 14, 15, 2,  3,  0, 1,
                                               4,  5,  6,  7,  10, 11, 8, 9};
constexpr uint8_t UnitHighBit = 0x04; // in the house byte: units 9..16
constexpr uint8_t OffBit = 0x20;
constexpr uint8_t DimCode = 0x98;
constexpr uint8_t BrightCode = 0x88;
// Bits a standard ON or OFF never sets (the rest carry the unit).
constexpr uint8_t HouseByteUnused = 0x0B;
constexpr uint8_t FunctionByteUnused = 0x87;
// Some CM15As leave bit 2 of the last complement uncomplemented for units 9..16.
constexpr uint8_t HighUnitQuirk = 0xFB;

struct SecurityRow {
    uint8_t code;
    SecurityDevice device;
    SecurityAction action;
    bool lowBattery;
};

// Bit 7 clear is an alert, set is back to normal; bit 0 of a sensor is its low battery; bit 2 of
// a contact sensor its delay switch and bit 6 a cover taken off. The remotes' codes are their
// keys; the first row for a device and action is what the simulator sends.
constexpr std::array<SecurityRow, 29> SecurityTable = {{
    {0x0C, SecurityDevice::MotionSensor, SecurityAction::Alert, false},
    {0x8C, SecurityDevice::MotionSensor, SecurityAction::Normal, false},
    {0x0D, SecurityDevice::MotionSensor, SecurityAction::Alert, true},
    {0x8D, SecurityDevice::MotionSensor, SecurityAction::Normal, true},
    {0x04, SecurityDevice::ContactSensor, SecurityAction::Alert, false},
    {0x84, SecurityDevice::ContactSensor, SecurityAction::Normal, false},
    {0x05, SecurityDevice::ContactSensor, SecurityAction::Alert, true},
    {0x85, SecurityDevice::ContactSensor, SecurityAction::Normal, true},
    {0x00, SecurityDevice::ContactSensor, SecurityAction::Alert, false},
    {0x80, SecurityDevice::ContactSensor, SecurityAction::Normal, false},
    {0x01, SecurityDevice::ContactSensor, SecurityAction::Alert, true},
    {0x81, SecurityDevice::ContactSensor, SecurityAction::Normal, true},
    {0x44, SecurityDevice::ContactSensor, SecurityAction::Alert, false},
    {0xC4, SecurityDevice::ContactSensor, SecurityAction::Normal, false},
    {0x40, SecurityDevice::ContactSensor, SecurityAction::Alert, false},
    {0xC0, SecurityDevice::ContactSensor, SecurityAction::Normal, false},
    {0x06, SecurityDevice::Remote, SecurityAction::Arm, false},
    {0x0E, SecurityDevice::Remote, SecurityAction::ArmHome, false},
    {0x86, SecurityDevice::Remote, SecurityAction::Disarm, false},
    {0x26, SecurityDevice::Remote, SecurityAction::Panic, false},
    {0x46, SecurityDevice::Remote, SecurityAction::LightsOn, false},
    {0xC6, SecurityDevice::Remote, SecurityAction::LightsOff, false},
    {0x02, SecurityDevice::Remote, SecurityAction::Arm, false},
    {0x0A, SecurityDevice::Remote, SecurityAction::ArmHome, false},
    {0x82, SecurityDevice::Remote, SecurityAction::Disarm, false},
    {0x22, SecurityDevice::Remote, SecurityAction::Panic, false},
    {0x03, SecurityDevice::Remote, SecurityAction::Panic, false},
    {0x42, SecurityDevice::Remote, SecurityAction::LightsOn, false},
    {0xC2, SecurityDevice::Remote, SecurityAction::LightsOff, false},
}};

int NibbleOfHouse(int house) {
    for (int n = 0; n < 16; ++n)
        if (HouseOfNibble[n] == house)
            return n;
    return -1;
}

std::optional<RfMessage> DecodeStandard(uint8_t house, uint8_t function) {
    RfMessage m;
    m.standard.house = HouseOfNibble[house >> 4];
    if (function == DimCode || function == BrightCode) {
        m.standard.unit = 0;
        m.standard.function = function == DimCode ? RfFunction::Dim : RfFunction::Bright;
        return m;
    }
    if ((function & FunctionByteUnused) != 0 || (house & HouseByteUnused) != 0)
        return std::nullopt;
    int u = ((house & UnitHighBit) ? 8 : 0) | ((function & 0x40) ? 4 : 0) |
            ((function & 0x08) ? 2 : 0) | ((function & 0x10) ? 1 : 0);
    m.standard.unit = static_cast<int>(u + 1);
    m.standard.function = (function & OffBit) ? RfFunction::Off : RfFunction::On;
    return m;
}

std::optional<RfMessage> DecodeSecurity(uint8_t id, uint8_t code) {
    for (const SecurityRow& row : SecurityTable) {
        if (row.code != code)
            continue;
        RfMessage m;
        m.kind = RfMessage::Kind::Security;
        m.security = {id, code, row.device, row.action, row.lowBattery};
        return m;
    }
    return std::nullopt;
}

} // namespace

std::optional<RfBytes> EncodeStandard(const StandardCommand& c) {
    int nibble = NibbleOfHouse(c.house);
    if (nibble < 0)
        return std::nullopt;
    uint8_t house = static_cast<uint8_t>(nibble << 4);
    uint8_t function = 0;
    if (c.function == RfFunction::Dim || c.function == RfFunction::Bright) {
        function = c.function == RfFunction::Dim ? DimCode : BrightCode;
    } else {
        if (c.unit < 1 || c.unit > 16)
            return std::nullopt;
        int u = c.unit - 1;
        if (u & 8)
            house |= UnitHighBit;
        function = static_cast<uint8_t>(((u & 4) ? 0x40 : 0) | ((u & 2) ? 0x08 : 0) |
                                        ((u & 1) ? 0x10 : 0) |
                                        (c.function == RfFunction::Off ? OffBit : 0));
    }
    return RfBytes{house, static_cast<uint8_t>(~house), function, static_cast<uint8_t>(~function)};
}

RfBytes EncodeSecurity(uint8_t id, uint8_t code) {
    return {id, static_cast<uint8_t>(id ^ 0x0F), code, static_cast<uint8_t>(~code)};
}

std::optional<uint8_t> SecurityCode(SecurityDevice device, SecurityAction action, bool lowBattery) {
    for (const SecurityRow& row : SecurityTable)
        if (row.device == device && row.action == action &&
            (row.lowBattery == lowBattery || device == SecurityDevice::Remote))
            return row.code;
    return std::nullopt;
}

std::optional<RfMessage> DecodeRf(std::span<const uint8_t> b) {
    if (b.size() != 4)
        return std::nullopt;
    uint8_t functionCheck = b[2] ^ b[3];
    uint8_t houseCheck = b[0] ^ b[1];
    if (houseCheck == 0xFF && (functionCheck == 0xFF || functionCheck == HighUnitQuirk))
        return DecodeStandard(b[0], b[2]);
    if (houseCheck == 0x0F && functionCheck == 0xFF)
        return DecodeSecurity(b[0], b[2]);
    return std::nullopt;
}

std::string SecurityAddress(uint8_t id) {
    char text[4];
    std::snprintf(text, sizeof text, "S%02X", id);
    return text;
}

std::optional<uint8_t> ParseSecurityAddress(const std::string& text) {
    if (text.size() != 3 || (text[0] != 'S' && text[0] != 's'))
        return std::nullopt;
    int value = 0;
    for (char ch : text.substr(1)) {
        int digit = (ch >= '0' && ch <= '9')   ? ch - '0'
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                    : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                                               : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<uint8_t>(value);
}

std::string SecurityActionName(SecurityAction action) {
    switch (action) {
    case SecurityAction::Alert:
        return "ALERT";
    case SecurityAction::Normal:
        return "NORMAL";
    case SecurityAction::Arm:
        return "ARM";
    case SecurityAction::ArmHome:
        return "ARM HOME";
    case SecurityAction::Disarm:
        return "DISARM";
    case SecurityAction::Panic:
        return "PANIC";
    case SecurityAction::LightsOn:
        return "LIGHTS ON";
    case SecurityAction::LightsOff:
        return "LIGHTS OFF";
    }
    return "?";
}

std::string UndecodedText(std::span<const uint8_t> bytes) {
    std::string text = "Undecoded transmission:";
    for (uint8_t b : bytes)
        text += " " + std::to_string(b);
    return text;
}

std::string RfText(const RfMessage& m) {
    if (m.kind == RfMessage::Kind::Security) {
        std::string text = "RF~" + SecurityAddress(m.security.id) + "~" +
                           SecurityActionName(m.security.action) + "~";
        if (m.security.lowBattery)
            text += "LOW BATTERY~";
        return text;
    }
    const StandardCommand& c = m.standard;
    std::string text = "RF~" + std::string(1, static_cast<char>('A' + c.house)) + "~";
    if (c.unit > 0)
        text += std::to_string(c.unit) + "~";
    static constexpr std::array<const char*, 4> Names = {"ON", "OFF", "DIM", "BRIGHT"};
    return text + Names[static_cast<int>(c.function)] + "~";
}

} // namespace domira::rf
