#include "tools/x10sim/event_log.h"

#include <cstdio>

namespace domira::x10sim {

void StdoutLog::line(const std::string& text) {
    // Flushed per line: the readers are scripts and tests waiting on a pipe.
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace domira::x10sim
