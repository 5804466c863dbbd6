#pragma once

#include "platform/timer.h"

#include <functional>
#include <memory>
#include <string>

namespace domira {

// Lines about input that anyone may send (an MQTT client flooding junk): the first few of each
// window are written, the rest only counted, and when the window ends one line says how many
// were left out. The log stays readable and its writer keeps up, whatever arrives.
class LineBudget {
public:
    using Write = std::function<void(const std::string& line)>;

    // `leftOut` starts the count's line: "MQTT: " + "12 more ... ".
    LineBudget(TimerFactory& timers, int linesPerWindow, int windowMs, std::string leftOut,
               Write write);

    void write(const std::string& line);
    int leftOutNow() const { return leftOut_; }

private:
    void windowEnds();

    std::unique_ptr<Timer> window_;
    int linesPerWindow_;
    int windowMs_;
    std::string prefix_;
    Write write_;
    int written_ = 0; // in the window now open
    int leftOut_ = 0;
};

} // namespace domira
