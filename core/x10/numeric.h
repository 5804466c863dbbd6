#pragma once

#include <cstdint>
#include <string_view>

namespace domira {

// The numeric value of a text: leading blanks skipped, then the decimal number at the start
// (sign, digits, fraction, exponent); 0 when the text does not begin with a number.
double NumericValue(std::string_view text);

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4). The numbers of a
// command line are 16-bit: a result outside -32768..32767 throws RunError with errnum::Overflow.
int16_t RoundTo16(double value);

// Both in one: the 16-bit integer of a text.
inline int16_t RoundedValue16(std::string_view text) {
    return RoundTo16(NumericValue(text));
}

// Signed-number form: one blank before a value that is zero or positive, a minus sign before a
// negative one (" 51", "-3").
std::string SignedNumber(long value);

} // namespace domira
