#pragma once

#include "core/modules/power_line_event.h"
#include "core/x10/rf_frames.h"
#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The CM15A on USB (0bc7:0001): power line and RF in one. Every message is one interrupt
// transfer. Power-line commands go out as the CM11A's header-and-code pairs, but with no
// checksum exchange: the interface answers each with Ready once it is on the wire. What it hears
// comes unasked: 0x5A and a power-line code, 0x5D and an RF report, 0xA5 when it wants its clock.
namespace domira::cm15a {

// The USB device descriptor's 16-bit ids.
constexpr uint16_t VendorId = 0x0BC7;
constexpr uint16_t ProductId = 0x0001;
constexpr uint8_t Ready = 0x55;

using Frame = std::vector<uint8_t>;

// House index 0..15, unit index 0..15 (units 1..16); nullopt out of range.
std::optional<Frame> AddressFrame(int house, int unit);
// An X10 function (x10::Function) for a house; DIM and BRIGHT carry 0..22 steps.
std::optional<Frame> FunctionFrame(int house, int function, int dimSteps);
// An extended code for one unit: its data byte and command byte.
std::optional<Frame> ExtendedFrame(int house, int unit, uint8_t data, uint8_t command);
// A standard RF command, sent over the air.
std::optional<Frame> RfFrame(const rf::StandardCommand& command);
// The clock set the interface asks for, with the house it monitors.
Frame ClockFrame(const LocalDateTime& now, int house);

struct Received {
    enum class Kind { Ready, ClockRequest, PowerLine, Rf, Unknown };
    Kind kind = Kind::Unknown;
    std::vector<PowerLineEvent> events; // PowerLine
    std::optional<rf::RfMessage> rf;    // Rf
    std::string text;                   // PowerLine, Rf, Unknown: what the label shows
};

// One IN transfer.
Received Decode(std::span<const uint8_t> frame);

} // namespace domira::cm15a
