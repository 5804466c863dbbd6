#include "core/engine/domira.h"

namespace domira {

Domira::Domira(Platform& p)
    : platform(p), status(p.ui), commandQueue(status), serviceLoop(p.timers),
      transmissionLog(p.clock, status, p.ui), exitTimer(p.timers.createTimer()) {
    commandQueue.onAppended = [this] { RequestPromptTick(*this); };
    platform.serial.onBytesArrived = [this] { IncomingArrived(*this); };
}

Domira::~Domira() {
    platform.serial.onBytesArrived = nullptr;
}

} // namespace domira
