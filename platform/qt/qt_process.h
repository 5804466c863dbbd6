#pragma once

#include "platform/process.h"

#include <functional>

namespace domira {

class QtProcess : public Process {
public:
    [[noreturn]] void endProcess(int status) override;
    // Runs just before the process ends: what is still to be written goes out.
    std::function<void()> beforeEnd;
};

// Runs `handler` on the program's thread when SIGTERM, SIGINT or SIGHUP arrives (logout,
// shutdown, Ctrl+C). Call once, after the application object exists.
void InstallShutdownSignals(std::function<void()> handler);

} // namespace domira
