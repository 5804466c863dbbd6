// Any reply bytes to each driver operation: results stay within their codes, nothing overflows.
#include "core/interfaces/cm11a_driver.h"
#include "core/interfaces/cp290_driver.h"
#include "fuzz_world.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    domira::fuzz::World w;
    int16_t kind = static_cast<int16_t>(data[0] % 3);
    w.app.state.InterfaceType = kind;
    w.app.state.MonitoredHouseCode = (data[0] & 8) ? 0x60 : -1;
    w.app.state.CP10AStatusValue = (data[0] & 16) ? 0x2A : -1;
    w.serial.arrive(std::vector<uint8_t>(data + 1, data + size), 0, (data[0] & 32) ? 200 : 0);
    int16_t rc = 0, house = data[0] % 16, unit = (data[0] >> 4) - 1, cmd = 2, level = -1;
    int16_t h = 0, m = 0, dow = 0;
    try {
        if (kind == 0) {
            rc = domira::Cp290Send(w.app, house, unit, cmd, level);
            rc = domira::Cp290ReadStatus(w.app, false, dow, h, m);
            if (rc == 0 && (h < 0 || h > 255 || m < 0 || m > 255))
                __builtin_trap();
        } else {
            rc = domira::Cm11aSend(w.app, house, unit, cmd, level);
            rc = domira::Cm11aReadStatus(w.app, false, h, m);
            rc = domira::Cm11aSetClock(w.app);
        }
    } catch (const domira::RunError&) {
        // A caller's fault (an index out of range) reaches the caller.
    }
    return 0;
}
