#pragma once

#include <optional>
#include <string>

#include "tools/x10sim/peer.h"
#include "tools/x10sim/rf_codes.h"

namespace domira::x10sim {

// One RF message the console asked for: what the device sends, and for a standard command what
// it means (an RF-to-power-line relay acts on it).
struct RfTransmission {
    rf::RfBytes bytes{};
    bool sensor = false; // a security sensor (the USB transceivers report it as such)
    std::optional<rf::Standard> standard;
    std::string text; // for the log: "A1 OFF", "S3F door open"
};

// The console's RF commands, shared by every RF model:
//   remote A1 ON|OFF, remote A DIM|BRIGHT      a hand-held remote's button
//   motion ID [off]                            a motion sensor trips (or its quiet OFF)
//   door ID open|close                         a door or window sensor
//   lowbattery ID motion|door                  a sensor reports, with its low battery flag
//   keyfob ID arm|armhome|disarm|panic|lightson|lightsoff   a security remote's button
// Returns nullopt when words[0] is none of them; `error` set when it is one but malformed.
std::optional<RfTransmission> parseRfCommand(const Words& words, std::string& error);

// The help text lines of those commands.
std::string rfCommandHelp();

} // namespace domira::x10sim
