#pragma once

#include "core/drivers/result.h"

namespace domira {

struct Domira;

// Reads the interface clock into status panel 2; returns the result.
Result RefreshInterfaceClock(Domira& app);
// Sets the interface clock to the PC's; returns the result. Lets run-time errors through to the
// command processor.
Result SyncInterfaceClock(Domira& app);

} // namespace domira
