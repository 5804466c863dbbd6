/*
 * Shows the interface's clock in status panel 2 and sets that clock, using the CP290 calls for a
 * CP290 and the CM11A calls for every other type. Both operations give up before calling a driver
 * when PortErrorNumber is above 0, and report through rc, where 0 is success.
 */
#include "core/interfaces/clock_ops.h"

#include "core/engine/domira.h"
#include "core/interfaces/cm11a_driver.h"
#include "core/interfaces/cp290_driver.h"
#include "platform/run_error.h"

#include <cstdio>

namespace domira {

namespace {

constexpr int16_t PortUnusable = 100;

// "CM11A Clock: ": shown while a clock read or setting runs, and kept when it fails.
std::string ClockPanelPrefix(const Domira& app) {
    return InterfaceName(app.state.InterfaceType) + " " + "Clock: ";
}

// "h:mm AM/PM". Values that are no time of day are a run-time error, as a damaged reply gives.
std::string TimeOfDayText(int hours, int minutes) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        throw RunError(errnum::InvalidArgument, "Invalid time of day " + std::to_string(hours) +
                                                    ":" + std::to_string(minutes));
    // Hours 0 and 12 both read 12: 0:05 becomes "12:05 AM" and 13:05 becomes "1:05 PM".
    int hour12 = hours % 12 == 0 ? 12 : hours % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour12, minutes, hours < 12 ? "AM" : "PM");
    return text;
}

void ReadInterfaceClock(Domira& app, int16_t& rc, int16_t& hours, int16_t& minutes) {
    if (app.state.InterfaceType == CP290) {
        int16_t dayOfWeek = 0;
        CP290_Get_Base_House_Code(app, rc, false, dayOfWeek, hours, minutes);
    } else {
        CM11A_Status_Request(app, rc, false, hours, minutes);
    }
}

} // namespace

void CommPort_CLOCK_REFRESH(Domira& app, int16_t& rc) {
    rc = 0;
    if (app.state.PortErrorNumber > 0) {
        rc = PortUnusable;
        return;
    }
    try {
        app.setPanel(2, ClockPanelPrefix(app));
        int16_t hours = 0, minutes = 0;
        ReadInterfaceClock(app, rc, hours, minutes);
        if (rc != 0)
            return;
        // The time is added to the prefix already in the panel, giving for example "CM11A Clock:
        // 1:05 PM".
        app.setPanel(2, app.panel(2) + TimeOfDayText(hours, minutes));
    } catch (const RunError& e) {
        // This also takes the error TimeOfDayText raises, so an impossible time ends as that
        // error's number in rc.
        rc = static_cast<int16_t>(e.number());
    }
}

void CommPort_CLOCK_SYNC(Domira& app, int16_t& rc) {
    rc = 0;
    if (app.state.PortErrorNumber > 0) {
        rc = PortUnusable;
        return;
    }
    app.setPanel(2, ClockPanelPrefix(app));
    if (app.state.InterfaceType == CP290)
        CP290_Sync_Clock(app, rc);
    else
        CM11A_Set_Clock(app, rc);
    // The time itself is left to the queued refresh; a failed setting queues none.
    if (rc == 0)
        app.enqueue("REFRESHCLOCK");
}

} // namespace domira
