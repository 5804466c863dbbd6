#pragma once

#include <cstdint>

namespace domira {

namespace x10 {
// X10 function codes as they travel on the power line (the CM11A's numbering).
enum Function : int {
    AllUnitsOff = 0,
    AllLightsOn = 1,
    On = 2,
    Off = 3,
    Dim = 4,
    Bright = 5,
    AllLightsOff = 6,
    ExtendedCode = 7,
    HailRequest = 8,
    HailAcknowledge = 9,
    PresetDim1 = 10,
    PresetDim2 = 11,
    ExtendedDataTransfer = 12,
    StatusOn = 13,
    StatusOff = 14,
    StatusRequest = 15,
};
} // namespace x10

namespace cp290 {
// The CP290's own numbering of the functions it sends.
enum Function : int {
    AllUnitsOff = 0,
    AllLightsOn = 1,
    On = 2,
    Off = 3,
    FadeOff = 4,
    Dim = 5,
    XLightOn = 6,
    AllLightsOff = 7,
};
} // namespace cp290

// The X10 command language an interface speaks: which numbers a parsed command's function and
// level carry.
enum class CommandSet {
    // Functions 0..7 in the CP290's numbering, absolute levels 0..15.
    Cp290,
    // Functions 0..15 in the power line's numbering, dim and bright by 0..22 steps.
    Cm11a,
};

// One parsed X10 command: house 0..15 (A..P), unit 0..15 or -1 (none), the function in its
// command set's numbering, the level or dim steps, -1 when none was given.
struct X10Command {
    int house = 0;
    int unit = -1;
    int function = 0;
    int level = -1;
};

} // namespace domira
