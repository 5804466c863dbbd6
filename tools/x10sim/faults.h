#pragma once

#include <string>
#include <vector>

namespace domira::x10sim {

// Misbehaviour the simulator can be told to show in its answers to Domira.
struct Faults {
    bool silent = false;    // answer nothing
    double lateSeconds = 0; // hold every answer back this long
    bool shortReplies =
        false;                // only the first half of a multi-byte answer, nothing of a 1-byte one
    bool badChecksum = false; // checksum bytes inverted
    bool status0 = false;     // CP290 status byte 0: the interface lost power
    bool echo = false;        // the port reflects every received byte before the answer

    std::string describe() const;
};

// Parses "none", "silent", "late 2.5", "short", "badsum", "status0", "echo", several at once
// ("badsum late 1"). The whole set replaces the old one. Returns an error text, empty on success.
std::string parseFaults(const std::vector<std::string>& words, Faults& faults);

} // namespace domira::x10sim
