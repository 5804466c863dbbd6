#pragma once

#include <algorithm>

namespace domira {

// A light's level 0..100 % against what the interfaces send: a CM11A or CP10A dims in 22 relative
// steps from full to off; a CP290 sets one of 16 absolute levels, its level field 0..15. The state
// table and the MQTT bridge must count alike, or a brightness asked for drifts from the one shown.
constexpr int DimStepsFullToOff = 22;
constexpr int CP290TopLevel = 15;

// A dimming module's level as the table keeps it: out of 210, the scale in which a CM11A
// reports a heard dim's amount, so five small dims are not rounded away. 0 is the floor: on,
// at the lowest level.
constexpr int FullLevel = 210;

// The level a number of dims on the wire moves: 22 of them span the whole range.
constexpr int AmountOfSteps(int steps) {
    return (std::clamp(steps, 0, DimStepsFullToOff) * FullLevel + DimStepsFullToOff / 2) /
           DimStepsFullToOff;
}
// The nearest whole number of dims to a level.
constexpr int StepsOfAmount(int amount) {
    return (std::clamp(amount, 0, FullLevel) * DimStepsFullToOff + FullLevel / 2) / FullLevel;
}
// A level as percent, rounded, never 0 while on; -1 for a level not known.
constexpr int PercentOfLevel(int level, bool on) {
    if (level < 0)
        return -1;
    if (!on)
        return 0;
    return std::max(1, (std::min(level, FullLevel) * 100 + FullLevel / 2) / FullLevel);
}
constexpr int LevelOfPercent(int percent) {
    return (std::clamp(percent, 0, 100) * FullLevel + 50) / 100;
}

// The nearest number of steps above off.
constexpr int StepsOfLevel(int percent) {
    return (std::clamp(percent, 0, 100) * DimStepsFullToOff + 50) / 100;
}

// The CP290's level field as a level (field 7, the builder's "8 = 46.7 %", is 47), and the field
// nearest to a level.
constexpr int LevelOfCP290(int field) {
    return (std::clamp(field, 0, CP290TopLevel) * 100 + CP290TopLevel / 2) / CP290TopLevel;
}
constexpr int CP290FieldOfLevel(int percent) {
    return (std::clamp(percent, 0, 100) * CP290TopLevel + 50) / 100;
}

} // namespace domira
