#include "tools/x10sim/rf_codes.h"

namespace domira::x10sim::rf {

namespace {

// The high nibble of the house/unit byte for houses A..P.
constexpr std::array<std::uint8_t, 16> HouseNibble = {0x6, 0x7, 0x4, 0x5, 0x8, 0x9, 0xA, 0xB,
                                                      0xE, 0xF, 0xC, 0xD, 0x0, 0x1, 0x2, 0x3};

// Units 1..16: what the unit puts in the house/unit byte and in the unit/function byte (for ON;
// OFF adds 0x20).
struct UnitBits {
    std::uint8_t houseByte;
    std::uint8_t functionByte;
};
constexpr std::array<UnitBits, 16> Units = {{
    {0x00, 0x00},
    {0x00, 0x10},
    {0x00, 0x08},
    {0x00, 0x18},
    {0x00, 0x40},
    {0x00, 0x50},
    {0x00, 0x48},
    {0x00, 0x58},
    {0x04, 0x00},
    {0x04, 0x10},
    {0x04, 0x08},
    {0x04, 0x18},
    {0x04, 0x40},
    {0x04, 0x50},
    {0x04, 0x48},
    {0x04, 0x58},
}};
constexpr std::uint8_t OffAdds = 0x20;
constexpr std::uint8_t DimByte = 0x98;
constexpr std::uint8_t BrightByte = 0x88;

std::uint8_t complement(std::uint8_t b) {
    return static_cast<std::uint8_t>(b ^ 0xFF);
}

} // namespace

std::optional<RfBytes> standardBytes(const Standard& c) {
    if (c.house < 0 || c.house > 15)
        return std::nullopt;
    std::uint8_t house =
        static_cast<std::uint8_t>(HouseNibble[static_cast<std::size_t>(c.house)] << 4);
    std::uint8_t function = 0;
    if (c.button == Button::Dim || c.button == Button::Bright) {
        function = c.button == Button::Dim ? DimByte : BrightByte;
    } else {
        if (c.unit < 1 || c.unit > 16)
            return std::nullopt;
        const UnitBits& u = Units[static_cast<std::size_t>(c.unit - 1)];
        house = static_cast<std::uint8_t>(house | u.houseByte);
        function =
            static_cast<std::uint8_t>(u.functionByte | (c.button == Button::Off ? OffAdds : 0));
    }
    return RfBytes{house, complement(house), function, complement(function)};
}

std::optional<Standard> standardOf(const RfBytes& b) {
    // Every command there is, looked up: the table is the only truth the simulator has.
    for (int house = 0; house < 16; ++house) {
        for (Button button : {Button::Dim, Button::Bright})
            if (standardBytes({house, 0, button}) == b)
                return Standard{house, 0, button};
        for (int unit = 1; unit <= 16; ++unit)
            for (Button button : {Button::On, Button::Off})
                if (standardBytes({house, unit, button}) == b)
                    return Standard{house, unit, button};
    }
    return std::nullopt;
}

std::string standardText(const Standard& c) {
    static constexpr std::array<const char*, 4> Names = {"ON", "OFF", "DIM", "BRIGHT"};
    std::string text = "RF~" + std::string(1, houseLetter(c.house)) + "~";
    if (c.unit > 0)
        text += std::to_string(c.unit) + "~";
    return text + Names[static_cast<std::size_t>(c.button)] + "~";
}

RfBytes securityBytes(std::uint8_t id, std::uint8_t code) {
    return {id, static_cast<std::uint8_t>(id ^ 0x0F), code, complement(code)};
}

Bytes usbReport(const RfBytes& b, bool sensor) {
    if (sensor)
        return {SensorReport, b[0], b[1], b[2], b[3], 0x00, 0x00};
    return {StandardReport, b[0], b[1], b[2], b[3]};
}

} // namespace domira::x10sim::rf
