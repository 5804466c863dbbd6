#pragma once

#include "core/x10/rf_frames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The CM17A: an RF transmitter that hangs on a serial port and lives on its modem lines alone.
// DTR and RTS both high is standby (and its power); a 1 bit is RTS alone, a 0 bit DTR alone,
// each followed by standby again. A command is 40 bits, most significant first: the header
// D5 AA, the two code bytes of a standard RF command (its complements are the CM17A's to make),
// and the footer AD. It answers nothing and hears nothing.
namespace domira::cm17a {

constexpr int FrameLength = 5;
using Frame = std::array<uint8_t, FrameLength>;

constexpr uint8_t Header1 = 0xD5;
constexpr uint8_t Header2 = 0xAA;
constexpr uint8_t Footer = 0xAD;

// The frame of a command; nullopt for a house or unit it cannot name.
std::optional<Frame> FrameOf(const rf::StandardCommand& command);

// One setting of the lines.
struct Lines {
    bool dtr;
    bool rts;
    bool operator==(const Lines&) const = default;
};
constexpr Lines Standby{true, true};
constexpr Lines Off{false, false};

// What the lines go through for a frame: for each bit its signal, then standby.
std::vector<Lines> LineSequence(const Frame& frame);

// Timings, from what has been published about the device: each line state must hold at least
// half a millisecond, and a frame it has taken keeps it on the air for a while. Held a little
// longer here, so that a slow machine's late wake-up never shortens one.
constexpr int StateMs = 1;
// A hand-held remote repeats its message while the button is down; the CM17A sends one burst per
// frame, so a command is sent as this many frames, this far apart.
constexpr int Bursts = 5;
constexpr int BurstGapMs = 100;
// After the port opens: both lines down resets the device, standby powers it up again.
constexpr int ResetMs = 10;
constexpr int PowerUpMs = 50;

} // namespace domira::cm17a
