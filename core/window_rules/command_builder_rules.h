#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace domira {

// Indexes of the command builder's function options (optX10Cmd).
enum BuilderOption : int {
    OptUnitsOff = 0,
    OptLightsOn = 1,
    OptOn = 2,
    OptOff = 3,
    OptFadeOff = 4,
    OptDim = 5,
    OptXLightOn = 6,
    OptLightsOff = 7,
    OptBrighten = 8,
    OptStatusRequest = 9,
};
constexpr int BuilderOptionCount = 10;

inline constexpr const char* PlaceholderLine = "Your Command Here";

// Whether the option can be chosen with the interface (X-Light ON and Fade OFF only with a CP290,
// Brighten only with the others, Status Request only where the power line carries the reply; an
// interface that sends over the air only offers ON, OFF, Dim and Brighten).
bool OptionAvailable(int option, int interfaceType);

// Whether the option takes a level with the interface: Dim, X-Light ON and Lights OFF with a
// CP290; Dim and Brighten with a CM11A or CP10A.
bool IsLevelOption(int option, int interfaceType);

// The brightness slider's maximum: 15 with a CP290, 22 with the others.
int BrightnessMaximum(int interfaceType);

// The house label for scroll-bar value 0..15: "P" at the top (0) to "A" at the bottom (15).
std::string HouseLabelText(int value);

// The unit label for scroll-bar value 0..15: " 16" at the top (0) to " 1" at the bottom (15).
std::string UnitLabelText(int value);

// The brightness label for the selected option and the slider value ("8 = 46.7 %",
// "23 Relative Step(s)", or empty).
std::string BrightnessLabelText(int interfaceType, int option, int sliderValue);

// The line the builder stores, from its description, its two labels, the selected option and the
// slider (level = slider value + 1).
std::string ComposeLine(std::string_view desc, std::string_view houseLabel,
                        std::string_view unitLabel, int option, int interfaceType, int sliderValue);

// "~" becomes "," and "=" becomes "-": a typed "~" would split the line and a "=" would make the
// queued line a directive.
std::string FilterDescription(std::string text);

// The 64-command notice is due on OK or Apply at exactly 64 lines, once per run.
bool LimitNoticeDue(size_t lineCount, bool alreadyShown);

inline constexpr const char* LimitNoticeText = "A maximum of 64 menu commands will be retained.\r\n"
                                               "Any additional menu commands will be discarded\r\n"
                                               "when the program terminates.";
inline constexpr const char* LimitNoticeTitle = "Domira ~ Information";
inline constexpr const char* InvalidLineText =
    "The highlighted menu item is invalid and will be discarded.";
inline constexpr const char* InvalidLineTitle = "Domira ~ INFORMATION";

// The option for a function keyword, compared in capitals; nullopt for any other text.
std::optional<int> OptionForCommand(std::string_view cmd);

// What a selected line puts into the builder, step by step: a step that failed leaves its value
// and every later one unset, and `valid` false.
struct LoadedLine {
    bool valid = false;
    std::optional<std::string> desc;
    std::optional<int> house;  // scroll-bar value 0..15
    std::optional<int> unit;   // scroll-bar value 0..15
    std::optional<int> option; // unset also for an unknown keyword: the option stays
    std::optional<int> slider;
};

// sliderMaximum bounds the level shown: a hand-edited level outside the slider's range shows at
// the nearest end instead of discarding the line.
LoadedLine LoadLine(std::string_view line, int interfaceType, int sliderMaximum);

} // namespace domira
