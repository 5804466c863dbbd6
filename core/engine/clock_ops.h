#pragma once

#include <cstdint>

namespace domira {

struct Domira;

// Reads the interface clock into status panel 2; returns the result.
int16_t RefreshInterfaceClock(Domira& app);
// Sets the interface clock to the PC's; returns the result. Lets run-time errors through to the
// command processor.
int16_t SyncInterfaceClock(Domira& app);

} // namespace domira
