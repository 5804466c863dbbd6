#include "platform/qt/service_manager.h"

#include <systemd/sd-daemon.h>

namespace domira {

void TellServiceManager(const char* state) {
    sd_notify(0, state);
}

} // namespace domira
