#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/x10sim/x10_codes.h"

// X10 RF as it is on the air, written here from the published code tables and kept apart from
// Domira's own codec on purpose, so that the two cannot agree by sharing a fault. Every message
// is four bytes, each followed by its complement:
//   standard command  house/unit byte, ~it, unit/function byte, ~it
//   security device   id, id ^ 0x0F, function code, ~it
// The CM19A, the CM15A and the W800RF32A all hear these same four bytes.
namespace domira::x10sim::rf {

using RfBytes = std::array<std::uint8_t, 4>;

enum class Button { On, Off, Dim, Bright };

struct Standard {
    int house = 0; // 0..15 (A..P)
    int unit = 0;  // 1..16 for ON and OFF, 0 for DIM and BRIGHT
    Button button = Button::On;
};

std::optional<RfBytes> standardBytes(const Standard& command);
// The command of four bytes, nullopt when they are none.
std::optional<Standard> standardOf(const RfBytes& bytes);
// "RF~A~1~ON~", "RF~C~DIM~": how the simulator's log names a command it was asked to send.
std::string standardText(const Standard& command);

RfBytes securityBytes(std::uint8_t id, std::uint8_t code);

// Security function codes of the sensors and remotes the console can play.
namespace security {
constexpr std::uint8_t MotionAlert = 0x0C;
constexpr std::uint8_t MotionNormal = 0x8C;
constexpr std::uint8_t DoorAlert = 0x04; // contact open
constexpr std::uint8_t DoorNormal = 0x84;
constexpr std::uint8_t LowBattery = 0x01; // added to a sensor's code
constexpr std::uint8_t Arm = 0x06;
constexpr std::uint8_t ArmHome = 0x0E;
constexpr std::uint8_t Disarm = 0x86;
constexpr std::uint8_t Panic = 0x26;
constexpr std::uint8_t LightsOn = 0x46;
constexpr std::uint8_t LightsOff = 0xC6;
} // namespace security

// The USB transceivers' report of a message heard: 0x20 and the four bytes, or for a security
// sensor 0x29, the four bytes and two more of its id (zero here); the CM15A puts 0x5D before it.
constexpr std::uint8_t StandardReport = 0x20;
constexpr std::uint8_t SensorReport = 0x29;
constexpr std::uint8_t Cm15aRfReport = 0x5D;
Bytes usbReport(const RfBytes& bytes, bool sensor);

} // namespace domira::x10sim::rf
