#include "core/engine/domira.h"

namespace domira {

Domira::Domira(Platform& p)
    : platform(p), status(p.ui), commandQueue(status), serviceLoop(p.timers),
      transmissionLog(p.clock, status, p.ui), modules(p.timers), exitTimer(p.timers.createTimer()) {
    incomingToModules_.onTraffic = [this](const PowerLineEvent& e) { modules.table().heard(e); };
    incomingToModules_.onText = [this](const std::string& text) {
        status.reportTraffic("heard", text);
    };
    commandQueue.onAppended = [this] { RequestPromptTick(*this); };
    platform.serial.onBytesArrived = [this] { IncomingArrived(*this); };
}

Domira::~Domira() {
    platform.serial.onBytesArrived = nullptr;
}

} // namespace domira
