#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace domira {

// House index 0..15 (A..P) to the house's 4-bit X10 code times 16. Unit index n has the code of
// the n-th house letter, so the same table serves for units.
using HouseCodeTableT = std::array<int, 16>;

void FillHouseCodeTable(HouseCodeTableT& houseCodeTable);

// The 4-bit X10 code (0..15, not shifted) of unit index 0..15.
int X10UnitCode(const HouseCodeTableT& houseCodeTable, int unitIndex);

// CM11A/CP10A address byte: house code in the high four bits, unit code in the low four.
int CM11AAddressByte(const HouseCodeTableT& houseCodeTable, int house, int unit);

// Received 4-bit codes to text; "?" for a value outside 0..15.
std::string HouseLetter(int houseCode);
std::string UnitNumberText(int unitCode);
std::string FunctionName(int functionCode);

// Name of a function code in a CP290 report of a transmitted command; empty for 8..15 (and any
// other value), which makes the whole report a transmission error.
std::string CP290ReportName(int code);

// High four bits of the CP290 function byte for CP290 code cmd and level 0..15 (-1 counts as 0):
// dim sends 15 - level, X-light-on and all-lights-off send the level, the rest send 0.
int CP290FunctionHighBits(int cmd, int level);

// The whole CP290 function byte: high bits as above, cmd in the low four bits.
int CP290FunctionByte(int cmd, int level);

// CM11A/CP10A function header byte: dim amount 0..22 in bits 7..3, then 0b110. A missing amount
// (-1) is sent as 0.
int CM11AFunctionHeader(int amount);

// Brightness byte 0..210 of incoming dim/bright traffic as dim steps 0..22, rounded to nearest.
int BrightnessSteps(int byte);

// The two halves of a byte that carries a house code and a unit or function code.
constexpr int HighNibble(int value) {
    return (value & 0xF0) >> 4;
}
constexpr int LowNibble(int value) {
    return value & 0x0F;
}

} // namespace domira
