#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace domira {

namespace x10 {
// X10 function codes as they travel on the power line (the CM11A's numbering).
enum Function : int16_t {
    AllUnitsOff = 0,
    AllLightsOn = 1,
    On = 2,
    Off = 3,
    Dim = 4,
    Bright = 5,
    AllLightsOff = 6,
    ExtendedCode = 7,
    HailRequest = 8,
    HailAcknowledge = 9,
    PresetDim1 = 10,
    PresetDim2 = 11,
    ExtendedDataTransfer = 12,
    StatusOn = 13,
    StatusOff = 14,
    StatusRequest = 15,
};
} // namespace x10

// One piece of X10 traffic: an address (house and unit) or a function for a house. House and
// unit are indexes, 0..15 for A..P and units 1..16.
struct PowerLineEvent {
    enum class Kind { Address, Function };
    Kind kind = Kind::Address;
    int16_t house = 0;
    int16_t unit = 0;        // addresses
    int16_t function = 0;    // functions: an x10::Function
    int16_t dimAmount = -1;  // DIM and BRIGHT: how far, 0..210 the whole range; -1 when not known
    int16_t cp290Level = -1; // a CP290 DIM: its absolute level 0..15; -1 otherwise
    // An extended code: the unit it is for, its data and its command byte; -1 when not known.
    int16_t extendedUnit = -1;
    int16_t extendedData = -1;
    int16_t extendedCommand = -1;

    static PowerLineEvent address(int house, int unit);
    static PowerLineEvent functionFor(int house, int function, int dimAmount = -1);
    bool operator==(const PowerLineEvent&) const = default;
};

// The events of a CM11A/CP10A upload of size n: slots[0] is the mask, then the data bytes, -1
// where nothing arrived. A missing byte names nothing, so it gives no event. A dim or bright
// takes the byte after it (its amount), an extended code the three after it (unit, data,
// command), whatever their mask bits say.
std::vector<PowerLineEvent> UploadEvents(std::span<const int16_t> slots, int n);

// The events of a 12-byte CP290 report of a transmitted command: an address for every unit in
// its unit bits (functions that name units), then the function. A report does not carry the
// level of a dim.
std::vector<PowerLineEvent> CP290ReportEvents(std::span<const int16_t> report);

// House and unit index of a received 4-bit house or unit code.
int16_t HouseIndexOfCode(int code);
int16_t UnitIndexOfCode(int code);

} // namespace domira
