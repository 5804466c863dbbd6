#include "core/window_rules/command_builder_rules.h"
#include "core/x10/text_case.h"

#include "core/settings/state.h"
#include "core/x10/command_line.h"
#include "core/x10/numeric.h"
#include "platform/run_error.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace domira {

namespace {

bool IsCm11aKind(int interfaceType) {
    const InterfaceTraits* t = FindTraits(interfaceType);
    return t && t->commands == CommandSet::Cm11a;
}

bool IsCp290Kind(int interfaceType) {
    const InterfaceTraits* t = FindTraits(interfaceType);
    return t && t->commands == CommandSet::Cp290;
}

// The slider value for a stored level, held inside the slider's range.
int SliderForLevel(std::string_view level, int sliderMaximum) {
    double value = std::clamp(NumericValue(level) - 1.0, 0.0, static_cast<double>(sliderMaximum));
    return RoundTo16(value);
}

} // namespace

bool OptionAvailable(int option, int interfaceType) {
    // Over the air only a unit's ON and OFF and a house's DIM and BRIGHT can be said.
    if (const InterfaceTraits* t = FindTraits(interfaceType); t && SendsOnlyRf(*t))
        return option == OptOn || option == OptOff || option == OptDim || option == OptBrighten;
    switch (option) {
    case OptXLightOn:
    case OptFadeOff:
        return IsCp290Kind(interfaceType);
    case OptBrighten:
        return IsCm11aKind(interfaceType);
    case OptStatusRequest: {
        // The reply comes back on the power line.
        const InterfaceTraits* t = FindTraits(interfaceType);
        return IsCm11aKind(interfaceType) && t->sendsPowerLine && t->hearsPowerLine;
    }
    default:
        return option >= 0 && option < BuilderOptionCount;
    }
}

bool IsLevelOption(int option, int interfaceType) {
    if (IsCp290Kind(interfaceType))
        return option == OptDim || option == OptXLightOn || option == OptLightsOff;
    if (IsCm11aKind(interfaceType))
        return option == OptDim || option == OptBrighten;
    return false;
}

int BrightnessMaximum(int interfaceType) {
    const InterfaceTraits* t = FindTraits(interfaceType);
    return t ? t->levelMaximum : 15;
}

std::string HouseLabelText(int value) {
    return std::string(1, static_cast<char>(80 - value));
}

std::string UnitLabelText(int value) {
    return " " + std::to_string(16 - value);
}

std::string BrightnessLabelText(int interfaceType, int option, int sliderValue) {
    std::string level = std::to_string(sliderValue + 1);
    if (IsCp290Kind(interfaceType) && option == OptDim) {
        std::array<char, 32> percent{};
        std::snprintf(percent.data(), percent.size(), "%.1f %%", sliderValue / 15.0 * 100.0);
        return level + " = " + percent.data();
    }
    if (IsLevelOption(option, interfaceType))
        return level + " Relative Step(s)";
    return {};
}

std::string ComposeLine(std::string_view desc, std::string_view houseLabel,
                        std::string_view unitLabel, int option, int interfaceType,
                        int sliderValue) {
    std::string line = std::string(desc) + "~" + std::string(houseLabel) + "~";
    std::string unit(unitLabel);
    std::string level = "~" + std::to_string(sliderValue + 1);
    switch (option) {
    case OptUnitsOff:
        return line + "~All Units OFF";
    case OptLightsOn:
        return line + "~All Lights ON";
    case OptOn:
        return line + unit + "~ON";
    case OptOff:
        return line + unit + "~OFF";
    case OptFadeOff:
        return line + unit + "~Fade OFF";
    case OptDim:
        return line + unit + "~DIM" + level;
    case OptXLightOn:
        return line + unit + "~X-Light ON" + level;
    case OptLightsOff:
        return line + "~All Lights OFF" + (IsCp290Kind(interfaceType) ? level : std::string());
    case OptBrighten:
        return line + unit + "~BRIGHTEN" + level;
    case OptStatusRequest:
        return line + unit + "~Status Request";
    default:
        return line;
    }
}

std::string FilterDescription(std::string text) {
    std::replace(text.begin(), text.end(), '~', ',');
    std::replace(text.begin(), text.end(), '=', '-');
    return text;
}

bool LimitNoticeDue(size_t lineCount, bool alreadyShown) {
    return lineCount == 64 && !alreadyShown;
}

std::optional<int> OptionForCommand(std::string_view cmd) {
    static constexpr std::array<std::pair<const char*, int>, BuilderOptionCount> keywords{{
        {"ON", OptOn},
        {"OFF", OptOff},
        {"DIM", OptDim},
        {"BRIGHTEN", OptBrighten},
        {"FADE OFF", OptFadeOff},
        {"X-LIGHT ON", OptXLightOn},
        {"STATUS REQUEST", OptStatusRequest},
        {"ALL UNITS OFF", OptUnitsOff},
        {"ALL LIGHTS ON", OptLightsOn},
        {"ALL LIGHTS OFF", OptLightsOff},
    }};
    std::string upper = AsciiUpper(cmd);
    for (const auto& [keyword, option] : keywords)
        if (upper == keyword)
            return option;
    return std::nullopt;
}

LoadedLine LoadLine(std::string_view line, int interfaceType, int sliderMaximum) {
    LoadedLine out;
    std::optional<CommandFields> split = SplitCommandLine(line);
    if (!split)
        return out;
    const CommandFields& f = *split;
    out.desc = f.desc;

    if (f.house.empty())
        return out;
    int house = 80 - static_cast<unsigned char>(f.house[0]);
    if (house < 0 || house > 15)
        return out;
    out.house = house;

    int unit = 15;
    if (!f.unit.empty()) {
        try {
            unit = RoundTo16(16.0 - NumericValue(f.unit));
        } catch (const RunError&) {
            return out;
        }
        if (unit < 0 || unit > 15)
            return out;
    }
    out.unit = unit;

    std::string cmd = AsciiUpper(f.cmd);
    out.option = OptionForCommand(cmd);
    bool takesLevel = cmd == "DIM" || cmd == "BRIGHTEN" || cmd == "X-LIGHT ON" ||
                      (cmd == "ALL LIGHTS OFF" && IsCp290Kind(interfaceType));
    out.slider = takesLevel ? SliderForLevel(f.level, sliderMaximum) : 0;
    out.valid = true;
    return out;
}

} // namespace domira
