#include "core/engine/domira.h"

namespace domira {

Domira::Domira(Platform& p)
    : platform(p), status(p.ui), commandQueue(status), serviceLoop(p.timers),
      transmissionLog(p.clock, status, p.ui), exitTimer(p.timers.createTimer()) {}

} // namespace domira
