#pragma once

#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/cp290/cp290_interface.h"
#include "core/drivers/serial/serial_interface.h"
#include "core/engine/domira.h"
#include "core/modules/module_table.h"

#include <cstdint>

namespace domira::test {

// The application's current interface as the serial driver it is in these tests.
inline SerialInterface& SerialX10(Domira& app) {
    return dynamic_cast<SerialInterface&>(app.x10());
}
inline SerialSession& Session(Domira& app) {
    return SerialX10(app).session();
}
inline Cp290Interface& Cp290(Domira& app) {
    return dynamic_cast<Cp290Interface&>(app.x10());
}

inline Result Send(Domira& app, int house, int unit, int cmd, int level) {
    return app.x10().send(X10Command{house, unit, cmd, level});
}
// A status or clock read, with the time it gave.
inline Result ReadStatus(Domira& app, bool setPcClock, int& hours, int& minutes) {
    ClockReading r = app.x10().readClock(setPcClock);
    if (r.result == Ok) {
        hours = r.hours;
        minutes = r.minutes;
    }
    return r.result;
}
inline Result ReadStatus(Domira& app, bool setPcClock, int& dayOfWeek, int& hours, int& minutes) {
    ClockReading r = app.x10().readClock(setPcClock);
    if (r.result == Ok) {
        dayOfWeek = r.dayOfWeek;
        hours = r.hours;
        minutes = r.minutes;
    }
    return r.result;
}

// What the interface of that model tells the module table for a command it performed.
inline void CommandPerformed(ModuleTable& table, int interfaceType, int house, int unit, int cmd,
                             int level) {
    X10Command c{static_cast<int>(house), static_cast<int>(unit), static_cast<int>(cmd),
                 static_cast<int>(level)};
    for (const PowerLineEvent& e : interfaceType == CP290 ? Cp290SentEvents(c) : Cm11aSentEvents(c))
        table.sent(e);
}

} // namespace domira::test
