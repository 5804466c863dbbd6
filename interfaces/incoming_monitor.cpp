#include "interfaces/incoming_monitor.h"

#include "engine/domira.h"

namespace domira {

// Placeholder bodies until the monitor lands.
void Process_INBOUND(Domira&) {}
void CP290_Decode_Command(Domira&, std::string& CommandS) { CommandS = "Transmission Error"; }
void CP290_Build_Unit(const std::string&, std::string& BuildString) { BuildString.clear(); }

} // namespace domira
