#pragma once

#include <string>

namespace domira::ctl {

// How the label shows the end of a command sent as an execute.
struct Expected {
    std::string echo;   // the label's text when Domira accepted the string
    std::string prefix; // the start of the command's outcome
    bool atOnce;        // SUSPEND and UNSUSPEND act during the execute itself
};

Expected ExpectedOutcome(const std::string& command);

// Texts that drop an execute although Domira acknowledged it: termination pending, or empty.
bool RefusalText(const std::string& text);

} // namespace domira::ctl
