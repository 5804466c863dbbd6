#pragma once

#include <cstdint>

namespace domira {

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
    int16_t house = 0;
    int16_t unit = -1;
    int16_t function = 0;
    int16_t level = -1;
};

} // namespace domira
