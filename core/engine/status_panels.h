#pragma once

#include <cstdint>
#include <string>

namespace domira {

struct Domira;

// Panel 2 shows the name of the current interface.
void ShowInterfaceInClockPanel(Domira& app);

// "CommPort: " + the port in signed-number form ("CommPort:  1").
std::string PortPanelText(int16_t commPort);

} // namespace domira
