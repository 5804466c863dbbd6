#pragma once

#include "core/x10/rf_frames.h"

#include <optional>

namespace domira {

// The RF form of a power-line command, where there is one: ON and OFF of a unit, DIM and BRIGHT
// of a house. The house-wide functions, status and extended codes have none.
std::optional<rf::StandardCommand> RfCommandOf(int house, int unit, int function);

} // namespace domira
