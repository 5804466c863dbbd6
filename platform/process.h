#pragma once

namespace domira {

class Process {
public:
    virtual ~Process() = default;
    // Ends the process at once, also from inside nested event processing. Never returns.
    [[noreturn]] virtual void endProcess(int status) = 0;
};

} // namespace domira
