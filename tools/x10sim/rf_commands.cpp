#include "tools/x10sim/rf_commands.h"

#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

namespace {

using rf::SecurityAction;
using rf::SecurityDevice;

std::optional<RfTransmission> standard(const Words& w, std::string& error) {
    error = "remote needs A1 ON|OFF or A DIM|BRIGHT";
    if (w.size() != 3)
        return RfTransmission{};
    std::string fn = upper(w[2]);
    rf::StandardCommand c;
    if (fn == "DIM" || fn == "BRIGHT") {
        auto h = parseHouse(w[1]);
        if (!h)
            return RfTransmission{};
        c = {static_cast<int16_t>(*h), 0,
             fn == "DIM" ? rf::RfFunction::Dim : rf::RfFunction::Bright};
    } else if (fn == "ON" || fn == "OFF") {
        auto a = parseAddress(w[1]);
        if (!a)
            return RfTransmission{};
        c = {static_cast<int16_t>(a->house), static_cast<int16_t>(a->unit),
             fn == "ON" ? rf::RfFunction::On : rf::RfFunction::Off};
    } else {
        return RfTransmission{};
    }
    error.clear();
    RfTransmission t;
    t.bytes = *rf::EncodeStandard(c);
    t.standard = c;
    t.text = upper(w[1]) + " " + fn;
    return t;
}

std::optional<RfTransmission> security(SecurityDevice device, SecurityAction action, bool low,
                                       const std::string& id, const std::string& what,
                                       std::string& error) {
    auto parsed = rf::ParseSecurityAddress(id);
    auto code = rf::SecurityCode(device, action, low);
    if (!parsed || !code) {
        error = "a security device is named S and two hex digits, e.g. S3F";
        return RfTransmission{};
    }
    RfTransmission t;
    t.bytes = rf::EncodeSecurity(*parsed, *code);
    t.sensor = device != SecurityDevice::Remote;
    t.text = rf::SecurityAddress(*parsed) + " " + what;
    return t;
}

std::optional<SecurityAction> keyfobAction(const std::string& name) {
    std::string n = upper(name);
    if (n == "ARM")
        return SecurityAction::Arm;
    if (n == "ARMHOME")
        return SecurityAction::ArmHome;
    if (n == "DISARM")
        return SecurityAction::Disarm;
    if (n == "PANIC")
        return SecurityAction::Panic;
    if (n == "LIGHTSON")
        return SecurityAction::LightsOn;
    if (n == "LIGHTSOFF")
        return SecurityAction::LightsOff;
    return std::nullopt;
}

} // namespace

std::optional<RfTransmission> parseRfCommand(const Words& w, std::string& error) {
    const std::string& verb = w[0];
    std::string arg = w.size() > 2 ? upper(w[2]) : "";
    if (verb == "remote")
        return standard(w, error);
    if (verb == "motion" && w.size() >= 2 && w.size() <= 3 && (arg.empty() || arg == "OFF"))
        return security(SecurityDevice::MotionSensor,
                        arg.empty() ? SecurityAction::Alert : SecurityAction::Normal, false, w[1],
                        arg.empty() ? "motion" : "motion off", error);
    if (verb == "door" && w.size() == 3 && (arg == "OPEN" || arg == "CLOSE"))
        return security(SecurityDevice::ContactSensor,
                        arg == "OPEN" ? SecurityAction::Alert : SecurityAction::Normal, false, w[1],
                        arg == "OPEN" ? "door open" : "door closed", error);
    if (verb == "lowbattery" && w.size() == 3 && (arg == "MOTION" || arg == "DOOR"))
        return security(arg == "MOTION" ? SecurityDevice::MotionSensor
                                        : SecurityDevice::ContactSensor,
                        SecurityAction::Normal, true, w[1], "low battery", error);
    if (verb == "keyfob" && w.size() == 3 && keyfobAction(arg))
        return security(SecurityDevice::Remote, *keyfobAction(arg), false, w[1], "keyfob " + arg,
                        error);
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
