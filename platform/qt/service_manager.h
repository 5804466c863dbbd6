#pragma once

namespace domira {

// Tells systemd how the service stands ("READY=1", "STOPPING=1"); does nothing when the program
// was not started by it as a notify service.
void TellServiceManager(const char* state);

} // namespace domira
