#pragma once

#include <algorithm>

namespace domira {

// A light's level 0..100 % against what the interfaces send: a CM11A or CP10A dims in 22 relative
// steps from full to off; a CP290 sets one of 16 absolute levels, its level field 0..15. The state
// table and the MQTT bridge must count alike, or a brightness asked for drifts from the one shown.
constexpr int DimStepsFullToOff = 22;
constexpr int CP290TopLevel = 15;

// The nearest number of steps above off, and the level that many steps give.
constexpr int StepsOfLevel(int percent) {
    return (std::clamp(percent, 0, 100) * DimStepsFullToOff + 50) / 100;
}
constexpr int LevelOfSteps(int steps) {
    return (std::clamp(steps, 0, DimStepsFullToOff) * 100 + DimStepsFullToOff / 2) /
           DimStepsFullToOff;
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
