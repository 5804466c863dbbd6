#pragma once

#include <cstdint>

// The header bytes that open each command of the CM11A's serial protocol. The CM15A speaks the
// same commands over USB, so both drivers take them from here.
namespace domira::cm11a {

// An address follows: house code in the high four bits, unit code in the low four.
constexpr uint8_t AddressHeader = 0x04;
// A function follows; bits 7..3 carry a dim's amount (CM11AFunctionHeader builds the byte).
constexpr uint8_t FunctionHeader = 0x06;
// An extended code follows: house and function, unit, data, command.
constexpr uint8_t ExtendedHeader = 0x07;

} // namespace domira::cm11a
