#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// X10 RF as the receivers report it: four bytes after the interface's own frame type, each with
// its complement (all eight bits for a standard command and a security function, the low four for
// a security device's id). The CM15A, the CM19A and the W800RF32A all hear the same messages.
namespace domira::rf {

enum class RfFunction : uint8_t { On, Off, Dim, Bright };

// A standard X10 RF command: house 0..15 (A..P), unit 1..16 for ON and OFF, 0 for DIM and
// BRIGHT (they act on the house's last addressed unit, as on the power line).
struct StandardCommand {
    int house = 0;
    int unit = 1;
    RfFunction function = RfFunction::On;
    bool operator==(const StandardCommand&) const = default;
};

// What a security device says: a sensor is alerting (motion seen, contact open) or back to
// normal; a security remote's buttons.
enum class SecurityAction : uint8_t {
    Alert,
    Normal,
    Arm,
    ArmHome,
    Disarm,
    Panic,
    LightsOn,
    LightsOff
};

// What kind of device sends a function code, as far as the code tells.
enum class SecurityDevice : uint8_t { MotionSensor, ContactSensor, Remote };

struct SecurityMessage {
    uint8_t id = 0; // the eight-bit code the device's own button chooses
    uint8_t code = 0;
    SecurityDevice device = SecurityDevice::ContactSensor;
    SecurityAction action = SecurityAction::Alert;
    bool lowBattery = false;
    bool operator==(const SecurityMessage&) const = default;
};

struct RfMessage {
    enum class Kind : uint8_t { Standard, Security };
    Kind kind = Kind::Standard;
    StandardCommand standard;
    SecurityMessage security;
    bool operator==(const RfMessage&) const = default;
};

using RfBytes = std::array<uint8_t, 4>;

// The four bytes of a standard command; nullopt for a house or unit out of range.
std::optional<RfBytes> EncodeStandard(const StandardCommand& command);

// A security device's four bytes for function code `code` (the simulator's sensors send these).
RfBytes EncodeSecurity(uint8_t id, uint8_t code);

// The function code a device sends for an action (the first one of the table that fits), with
// the low-battery flag where the device has one; nullopt for an action the device cannot send.
std::optional<uint8_t> SecurityCode(SecurityDevice device, SecurityAction action, bool lowBattery);

// Four received bytes: a standard command or a security message; nullopt when the complements do
// not check out or the function code is one no known device sends.
std::optional<RfMessage> DecodeRf(std::span<const uint8_t> bytes);

// The security id as the settings file names it: "S" and two hex digits ("S3F").
std::string SecurityAddress(uint8_t id);
// Parses such an address; nullopt for anything else.
std::optional<uint8_t> ParseSecurityAddress(const std::string& text);

// The text of a heard message for the label and the log: "RF~A~1~OFF~", "RF~S3F~ALERT~LOW
// BATTERY~".
std::string RfText(const RfMessage& message);
// The text of bytes that are no message: "Undecoded transmission: 90 1 2".
std::string UndecodedText(std::span<const uint8_t> bytes);
std::string SecurityActionName(SecurityAction action);

} // namespace domira::rf
