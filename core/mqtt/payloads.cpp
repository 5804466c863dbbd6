#include "core/mqtt/payloads.h"

#include "core/mqtt/json.h"

#include <cmath>

namespace domira::mqtt {

namespace {

SetParse Refuse(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

std::optional<bool> OnOffWord(std::string_view text) {
    if (text == "ON")
        return true;
    if (text == "OFF")
        return false;
    return std::nullopt;
}

SetParse ParseLightJson(std::string_view payload) {
    JsonResult json = ParseJson(payload);
    if (!json.value)
        return Refuse("malformed JSON: " + json.error);
    const JsonValue::Object* members = json.value->object();
    if (!members)
        return Refuse("the JSON is not an object");
    SetRequest request;
    auto state = members->find("state");
    if (state == members->end())
        return Refuse("\"state\" is missing");
    const std::string* word = state->second.string();
    std::optional<bool> on = word ? OnOffWord(*word) : std::nullopt;
    if (!on)
        return Refuse("\"state\" must be \"ON\" or \"OFF\"");
    request.on = *on;
    auto brightness = members->find("brightness");
    if (brightness != members->end()) {
        const double* number = brightness->second.number();
        if (!number || *number != std::floor(*number))
            return Refuse("\"brightness\" must be a whole number from 0 to 100");
        if (*number < 0 || *number > 100)
            return Refuse("\"brightness\" is out of range (0 to 100)");
        if (request.on)
            request.brightness = static_cast<int>(*number);
    }
    return {request, {}};
}

} // namespace

SetParse ParseSetPayload(ModuleType type, std::string_view payload) {
    if (payload.size() > MaxPayloadLength)
        return Refuse("the payload is too long (" + std::to_string(payload.size()) + " bytes)");
    switch (KindOf(type).hub) {
    case HubShape::Triggers:
        return Refuse("a remote takes no commands");
    case HubShape::Nothing:
        return Refuse("the module is not configured in [Modules]");
    case HubShape::Switch:
        if (std::optional<bool> on = OnOffWord(payload))
            return {SetRequest{*on, std::nullopt}, {}};
        return Refuse("an appliance takes ON or OFF");
    case HubShape::SwitchLight:
    case HubShape::DimmingLight:
        if (std::optional<bool> on = OnOffWord(payload))
            return {SetRequest{*on, std::nullopt}, {}};
        return ParseLightJson(payload);
    }
    return Refuse("unknown module type");
}

std::optional<std::string> StatePayload(const ModuleView& module) {
    const HubShape hub = KindOf(module.type).hub;
    if (module.state == ModuleState::Unknown || hub == HubShape::Triggers)
        return std::nullopt;
    bool on = module.state == ModuleState::On;
    if (hub != HubShape::DimmingLight && hub != HubShape::SwitchLight)
        return on ? "ON" : "OFF";
    if (!on)
        return "{\"state\":\"OFF\"}";
    if (module.level < 0 || hub == HubShape::SwitchLight)
        return "{\"state\":\"ON\"}";
    return "{\"state\":\"ON\",\"brightness\":" + std::to_string(module.level) + "}";
}

std::string EventPayload(X10Function function) {
    switch (function) {
    case X10Function::AllUnitsOff:
        return "ALL_UNITS_OFF";
    case X10Function::AllLightsOn:
        return "ALL_LIGHTS_ON";
    case X10Function::On:
        return "ON";
    case X10Function::Off:
        return "OFF";
    case X10Function::Dim:
        return "DIM";
    case X10Function::Bright:
        return "BRIGHT";
    case X10Function::AllLightsOff:
        return "ALL_LIGHTS_OFF";
    case X10Function::ExtendedCode:
        return "EXTENDED_CODE";
    case X10Function::HailRequest:
        return "HAIL_REQUEST";
    case X10Function::HailAcknowledge:
        return "HAIL_ACKNOWLEDGE";
    case X10Function::PresetDim1:
        return "PRESET_DIM_1";
    case X10Function::PresetDim2:
        return "PRESET_DIM_2";
    case X10Function::ExtendedDataTransfer:
        return "EXTENDED_DATA";
    case X10Function::StatusOn:
        return "STATUS_ON";
    case X10Function::StatusOff:
        return "STATUS_OFF";
    case X10Function::StatusRequest:
        return "STATUS_REQUEST";
    }
    return "UNKNOWN";
}

} // namespace domira::mqtt
