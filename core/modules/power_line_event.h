#pragma once

#include "core/x10/x10_command.h"

#include <cstdint>
#include <span>
#include <vector>

namespace domira {

// One piece of X10 traffic: an address (house and unit) or a function for a house. House and
// unit are indexes, 0..15 for A..P and units 1..16.
struct PowerLineEvent {
    enum class Kind { Address, Function };
    Kind kind = Kind::Address;
    int house = 0;
    int unit = 0;        // addresses
    int function = 0;    // functions: an x10::Function
    int dimAmount = -1;  // DIM and BRIGHT: how far, 0..210 the whole range; -1 when not known
    int cp290Level = -1; // a CP290 DIM: its absolute level 0..15; -1 otherwise
    // An extended code: the unit it is for, its data and its command byte; -1 when not known.
    int extendedUnit = -1;
    int extendedData = -1;
    int extendedCommand = -1;

    static PowerLineEvent address(int house, int unit);
    static PowerLineEvent functionFor(int house, int function, int dimAmount = -1);
    bool operator==(const PowerLineEvent&) const = default;
};

// The events of a CM11A/CP10A upload of size n: slots[0] is the mask, then the data bytes, -1
// where nothing arrived. A missing byte names nothing, so it gives no event. A dim or bright
// takes the byte after it (its amount), an extended code the three after it (unit, data,
// command), whatever their mask bits say.
std::vector<PowerLineEvent> UploadEvents(std::span<const int> slots, int n);

// The events of a 12-byte CP290 report of a transmitted command: an address for every unit in
// its unit bits (functions that name units), then the function. A report does not carry the
// level of a dim.
std::vector<PowerLineEvent> CP290ReportEvents(std::span<const int> report);

// House and unit index of a received 4-bit house or unit code.
int HouseIndexOfCode(int code);
int UnitIndexOfCode(int code);

} // namespace domira
