#pragma once

#include <cstdint>

namespace domira {

struct Domira;

// Each returns its result (a ResultCode or a run-time error number).

// One X10 command; a failure of the serial port reads as no response.
int16_t Cp290Send(Domira& app, int16_t house, int16_t unit, int16_t cmd, int16_t level);
// The clock and the base house code; with setPcClock the PC clock is set to the interface's.
int16_t Cp290ReadStatus(Domira& app, bool setPcClock, int16_t& dayOfWeek, int16_t& hours,
                        int16_t& minutes);
int16_t Cp290SetClock(Domira& app, int16_t dayOfWeek, int16_t hours, int16_t minutes);
// Sets the interface clock to the PC's at the start of the next minute.
int16_t Cp290SyncClock(Domira& app);

} // namespace domira
