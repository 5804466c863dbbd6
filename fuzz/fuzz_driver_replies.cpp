// Any reply bytes to each driver operation: results stay within their codes, nothing overflows.
#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/cp290/cp290_interface.h"
#include "fuzz_world.h"
#include "tests/support/driver_access.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    domira::fuzz::World w;
    int kind = static_cast<int>(data[0] % 3);
    w.app.state.interfaceType = kind;
    w.app.link.monitoredHouseCode = (data[0] & 8) ? 0x60 : -1;
    w.app.link.statusValue = (data[0] & 16) ? 0x2A : -1;
    w.serial.arrive(std::vector<uint8_t>(data + 1, data + size), 0, (data[0] & 32) ? 200 : 0);
    domira::Result rc;
    int house = data[0] % 16, unit = (data[0] >> 4) - 1, cmd = 2, level = -1;
    int h = 0, m = 0, dow = 0;
    try {
        if (kind == 0) {
            rc = domira::test::Send(w.app, house, unit, cmd, level);
            rc = domira::test::ReadStatus(w.app, false, dow, h, m);
            if (rc == domira::Ok && (h < 0 || h > 255 || m < 0 || m > 255))
                __builtin_trap();
        } else {
            rc = domira::test::Send(w.app, house, unit, cmd, level);
            rc = domira::test::ReadStatus(w.app, false, h, m);
            rc = w.app.x10().setClock();
        }
    } catch (const domira::RunError&) {
        // A caller's fault (an index out of range) reaches the caller.
    }
    return 0;
}
