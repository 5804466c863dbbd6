#include "core/x10/numeric.h"

#include "platform/run_error.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace domira {

double NumericValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            i = j;
        }
    }
    std::string number(text.substr(start, i - start));
    double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? value : (value > 0 ? 1e300 : -1e300);
}

int16_t RoundTo16(double value) {
    double r = std::nearbyint(value); // the default rounding mode sends halves to even
    if (!(r >= -32768.0 && r <= 32767.0))
        throw RunError(errnum::Overflow, "Overflow");
    return static_cast<int16_t>(r);
}

std::string SignedNumber(long value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace domira
