#include "tools/x10sim/rf_commands.h"

#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

namespace {

namespace sec = rf::security;

std::optional<RfTransmission> standard(const Words& w, std::string& error) {
    error = "remote needs A1 ON|OFF or A DIM|BRIGHT";
    if (w.size() != 3)
        return RfTransmission{};
    std::string fn = upper(w[2]);
    rf::Standard c;
    if (fn == "DIM" || fn == "BRIGHT") {
        auto h = parseHouse(w[1]);
        if (!h)
            return RfTransmission{};
        c = {*h, 0, fn == "DIM" ? rf::Button::Dim : rf::Button::Bright};
    } else if (fn == "ON" || fn == "OFF") {
        auto a = parseAddress(w[1]);
        if (!a)
            return RfTransmission{};
        c = {a->house, a->unit, fn == "ON" ? rf::Button::On : rf::Button::Off};
    } else {
        return RfTransmission{};
    }
    error.clear();
    RfTransmission t;
    t.bytes = *rf::standardBytes(c);
    t.standard = c;
    t.text = upper(w[1]) + " " + fn;
    return t;
}

// "S3F": a security device's id as the console names it.
std::optional<std::uint8_t> securityId(const std::string& text) {
    if (text.size() != 3 || (text[0] != 'S' && text[0] != 's'))
        return std::nullopt;
    return parseHexByte(text.substr(1));
}

std::optional<RfTransmission> security(std::uint8_t code, bool sensor, const std::string& id,
                                       const std::string& what, std::string& error) {
    auto parsed = securityId(id);
    if (!parsed) {
        error = "a security device is named S and two hex digits, e.g. S3F";
        return RfTransmission{};
    }
    RfTransmission t;
    t.bytes = rf::securityBytes(*parsed, code);
    t.sensor = sensor;
    t.text = "S" + upper(id.substr(1)) + " " + what;
    return t;
}

std::optional<std::uint8_t> keyfobCode(const std::string& name) {
    std::string n = upper(name);
    if (n == "ARM")
        return sec::Arm;
    if (n == "ARMHOME")
        return sec::ArmHome;
    if (n == "DISARM")
        return sec::Disarm;
    if (n == "PANIC")
        return sec::Panic;
    if (n == "LIGHTSON")
        return sec::LightsOn;
    if (n == "LIGHTSOFF")
        return sec::LightsOff;
    return std::nullopt;
}

} // namespace

std::optional<RfTransmission> parseRfCommand(const Words& w, std::string& error) {
    const std::string& verb = w[0];
    std::string arg = w.size() > 2 ? upper(w[2]) : "";
    if (verb == "remote")
        return standard(w, error);
    if (verb == "motion" && w.size() >= 2 && w.size() <= 3 && (arg.empty() || arg == "OFF"))
        return security(arg.empty() ? sec::MotionAlert : sec::MotionNormal, true, w[1],
                        arg.empty() ? "motion" : "motion off", error);
    if (verb == "door" && w.size() == 3 && (arg == "OPEN" || arg == "CLOSE"))
        return security(arg == "OPEN" ? sec::DoorAlert : sec::DoorNormal, true, w[1],
                        arg == "OPEN" ? "door open" : "door closed", error);
    if (verb == "lowbattery" && w.size() == 3 && (arg == "MOTION" || arg == "DOOR"))
        return security(
            static_cast<std::uint8_t>((arg == "MOTION" ? sec::MotionNormal : sec::DoorNormal) |
                                      sec::LowBattery),
            true, w[1], "low battery", error);
    if (verb == "keyfob" && w.size() == 3 && keyfobCode(arg))
        return security(*keyfobCode(arg), false, w[1], "keyfob " + arg, error);
    if (verb == "motion" || verb == "door" || verb == "lowbattery" || verb == "keyfob") {
        error = "usage: " + verb +
                (verb == "motion"       ? " ID [off]"
                 : verb == "door"       ? " ID open|close"
                 : verb == "lowbattery" ? " ID motion|door"
                                        : " ID arm|armhome|disarm|panic|lightson|lightsoff");
        return RfTransmission{};
    }
    return std::nullopt;
}

std::string rfCommandHelp() {
    return R"(  remote A1 ON|OFF    a hand-held remote's button (remote A DIM|BRIGHT too)
  motion ID [off]     a motion sensor trips (off: its own quiet message), ID
                      is S and two hex digits, e.g. motion S1A
  door ID open|close  a door or window sensor, e.g. door S3F open
  lowbattery ID motion|door  the sensor reports with its low battery flag
  keyfob ID BUTTON    a security remote: arm armhome disarm panic lightson
                      lightsoff
)";
}

} // namespace domira::x10sim
