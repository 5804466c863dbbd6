#include "core/engine/clock_ops.h"

#include "core/drivers/result.h"
#include "core/engine/domira.h"
#include "platform/run_error.h"

#include <cstdio>

namespace domira {

namespace {

// "CM11A Clock: ": shown while a clock read or setting runs, and kept when it fails.
std::string ClockPanelPrefix(Domira& app) {
    return std::string(app.x10().traits().name) + " " + "Clock: ";
}

// "h:mm AM/PM". Values that are no time of day are a run-time error, as a damaged reply gives.
std::string TimeOfDayText(int hours, int minutes) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        throw RunError(errnum::InvalidArgument, "Invalid time of day " + std::to_string(hours) +
                                                    ":" + std::to_string(minutes));
    int hour12 = hours % 12 == 0 ? 12 : hours % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour12, minutes, hours < 12 ? "AM" : "PM");
    return text;
}

} // namespace

Result RefreshInterfaceClock(Domira& app) {
    if (app.link.portError > 0)
        return PortProblem;
    try {
        app.status.setPanel(2, ClockPanelPrefix(app));
        ClockReading clock = app.x10().readClock(false);
        if (clock.result != Ok)
            return clock.result;
        app.status.setPanel(2, app.status.panel(2) + TimeOfDayText(clock.hours, clock.minutes));
        return Ok;
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
}

Result SyncInterfaceClock(Domira& app) {
    if (app.link.portError > 0)
        return PortProblem;
    app.status.setPanel(2, ClockPanelPrefix(app));
    Result rc = app.x10().setClock();
    if (rc == Ok)
        app.commandQueue.append("REFRESHCLOCK");
    return rc;
}

} // namespace domira
