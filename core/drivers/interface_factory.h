#pragma once

#include "core/drivers/x10_interface.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/link.h"
#include "platform/run_error.h"
#include "platform/ui_sink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace domira {

// A driver's own settings, read at each operation: Options and directives change them while the
// program runs.
struct DriverSettings {
    // The serial port number 1..8 (CommPort).
    int port = 1;
    // Reply waits in seconds: the usual, the short (acknowledgements) and the long (the power
    // line's transmission).
    int waitTime = 15;
    int shortWait = 10;
    int longWait = 20;
    // The houses whose RF commands the interface relays to the power line ("A,B").
    std::string rfRelay;
};

// The number of the port problem, 0 while there is none. Whoever sets or clears it (a driver,
// a directive, the Options page), the program is told of each change: the hub's availability
// follows a pulled adapter at once, not at the next command.
class PortProblemNumber {
public:
    PortProblemNumber(int number = 0) : number_(number) {}
    PortProblemNumber(const PortProblemNumber& other) : number_(other.number_) {}
    PortProblemNumber& operator=(const PortProblemNumber& other) { return *this = other.number_; }
    PortProblemNumber& operator=(int number) {
        if (number == number_)
            return *this;
        number_ = number;
        if (onChange)
            onChange(number);
        return *this;
    }
    operator int() const { return number_; }

    std::function<void(int number)> onChange;

private:
    int number_;
};

// What the program keeps of an interface across drivers: the link's problem and what a status
// read taught. Owned by the program, so a new driver of the same model starts from it.
struct InterfaceMemory {
    // The error of the last failed open; above 0 it refuses every further operation until the
    // port setting changes.
    PortProblemNumber portError = 0;
    // What the box of that failed open said (the device and the system's words), for callers
    // asking why their command was refused.
    std::string portProblem;
    // Learnt from a status read, -1 until then: the monitored house code, the CP10A's value.
    int monitoredHouseCode = -1;
    int statusValue = -1;
    // Minutes the interface's clock is kept behind the PC's local time: 60 while a schedule
    // stored in the interface runs by its local standard time and daylight saving is on. Its
    // clock is set that far back and read back that far forward.
    int clockBehindMinutes = 0;
};

// An error number as portError keeps it, 1..32767 as run-time error numbers are. A number
// outside (0 or below would read as "no error") must still refuse further work, so it becomes
// DeviceLost.
inline int PortErrorNumber(int number) {
    return number > 0 && number <= 32767 ? number : static_cast<int>(errnum::DeviceLost);
}

// What a driver is given: the platform's links (it takes its own by name), the clock and the
// event pump it waits with, the message boxes, its settings and the program's memory of it.
struct DriverContext {
    LinkFactory& links;
    Clock& clock;
    EventPump& pump;
    UiSink& ui;
    std::function<DriverSettings()> settings;
    InterfaceMemory& memory;
};

// The driver of that model on its link; every model of the traits table has one line here.
std::unique_ptr<X10Interface> MakeInterface(const InterfaceTraits& traits,
                                            const DriverContext& context);

} // namespace domira
