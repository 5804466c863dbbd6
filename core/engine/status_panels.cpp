#include "core/engine/status_panels.h"

#include "core/engine/domira.h"
#include "core/x10/numeric.h"

namespace domira {

void ShowInterfaceInClockPanel(Domira& app) {
    std::string name = InterfaceName(app.state.interfaceType);
    if (!name.empty())
        app.status.setPanel(2, name);
}

bool ClockShown(const Domira& app) {
    return app.state.displayClock && TraitsOf(app.state.interfaceType).clockReadable;
}

std::string PortPanelText(int commPort) {
    return "CommPort: " + SignedNumber(commPort);
}

} // namespace domira
