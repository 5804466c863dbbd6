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

// The numbers of the run-time errors the program raises, named once. Users and scripts read them
// (";Error  8005" in the label, the log and the bus, " completed rc=8005" in the panel, "rc = 7"
// in a warning), so they keep the numbering the program had on its first platform: that
// platform's Basic runtime for faults of the program's own work (5 to 70) and its serial-port
// control for the port's (8002 and up). A number is never reused for another failure; a new
// failure takes a new number.
namespace errnum {
enum Number : int {
    InvalidArgument = 5,     // a value out of range (hours, minutes, a byte), or a call refused
    Overflow = 6,            // a number does not fit in 16 bits
    OutOfMemory = 7,         // the queue takes no more lines
    SubscriptOutOfRange = 9, // no such menu entry or line
    PermissionDenied = 70,   // the system did not let the program set the PC clock
    PortNotOpen = 8002,      // an operation on a closed port
    DeviceLost = 8005,       // the device vanished or failed mid-exchange
    WriteFailed = 8006,      // a write failed
    ReadFailed = 8007,       // a read refused; one that fails mid-exchange is DeviceLost
    TimedOut = 8008,         // the port did not take a byte in time
    SerialFailure = 8009,    // any other failure of the serial layer
    DeviceNotFound = 8010,   // no such device, or no device for the port number
    PortAccessDenied = 8011, // permission denied, or the device is locked by another program
    OpenFailed = 8013,       // the device could not be opened, for example it is busy
    BadSettings = 8015,      // the line settings are invalid or not supported
};
} // namespace errnum

} // namespace domira
