#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace domira {

// A run-time failure with a number, as the serial layer, the clock and the numeric conversions
// raise it. Operations that "catch their own failures" turn it into their result code.
class RunError : public std::runtime_error {
public:
    RunError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int number() const { return number_; }
    std::string description() const { return what(); }

private:
    int number_;
};

// Error numbers the program itself raises.
namespace errnum {
constexpr int Overflow = 6;        // a number does not fit in 16 bits
constexpr int InvalidArgument = 5; // a value out of range (hours, minutes, ...)
constexpr int PortNotOpen = 8002;  // an operation on a closed serial port
constexpr int DeviceLost = 8005;   // the device vanished or an I/O call failed
} // namespace errnum

} // namespace domira
