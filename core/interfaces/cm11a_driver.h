#pragma once

#include <cstdint>

namespace domira {

struct Domira;

// Each returns its result (a ResultCode or a run-time error number).

// One X10 command; a failing or vanished device gives its error number as the result.
int16_t Cm11aSend(Domira& app, int16_t house, int16_t unit, int16_t cmd, int16_t level);
// The interface's status: its clock, and on first use the monitored house code (and the CP10A's
// status value); with setPcClock the PC clock is set to the interface's.
int16_t Cm11aReadStatus(Domira& app, bool setPcClock, int16_t& hours, int16_t& minutes);
int16_t Cm11aSetClock(Domira& app);

} // namespace domira
