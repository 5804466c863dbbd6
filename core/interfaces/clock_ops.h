#pragma once

#include <cstdint>

namespace domira {

struct Domira;

void CommPort_CLOCK_REFRESH(Domira& app, int16_t& rc);
// Lets run-time errors through to the command processor.
void CommPort_CLOCK_SYNC(Domira& app, int16_t& rc);

} // namespace domira
