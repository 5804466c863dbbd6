#pragma once

#include <cstdint>
#include <string>

namespace domira {

struct Domira;

// Panel 2 shows the name of the current interface.
void ShowInterfaceInClockPanel(Domira& app);

// Whether the clock panel shows the interface's clock: the option is on and the model has a
// clock that can be read. Only then is the clock refreshed by itself.
bool ClockShown(const Domira& app);

// "CommPort: " + the port in signed-number form ("CommPort:  1").
std::string PortPanelText(int commPort);

} // namespace domira
