#include "interfaces/clock_ops.h"

#include "engine/domira.h"

namespace domira {

// Placeholder bodies until the clock operations land.
void CommPort_CLOCK_REFRESH(Domira&, int16_t& rc) { rc = 99; }
void CommPort_CLOCK_SYNC(Domira&, int16_t& rc) { rc = 99; }

} // namespace domira
