#pragma once

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/link.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "platform/ui_sink.h"

namespace domira {

// Everything the portable logic needs of its platform, handed in by reference.
struct Platform {
    TimerFactory& timers;
    EventPump& pump;
    Clock& clock;
    // The links to X10 devices, by name (linkname::).
    LinkFactory& links;
    UiSink& ui;
    Process& process;
};

} // namespace domira
