#include "core/engine/domira.h"

#include "core/interfaces/result_code.h"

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

void Domira::interfaceAnswered(int resultCode) {
    // Other failures (a refused command, a bad checksum) say nothing of whether it answers.
    if (resultCode != Ok && resultCode != NoResponse && resultCode != PortProblem)
        return;
    for (const auto& observer : interfaceObservers)
        observer(resultCode == Ok);
}

} // namespace domira
