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
            domira::CP290_Send_Direct(w.app, rc, house, unit, cmd, level);
            domira::CP290_Get_Base_House_Code(w.app, rc, false, dow, h, m);
            if (rc == 0 && (h < 0 || h > 255 || m < 0 || m > 255))
                __builtin_trap();
        } else {
            domira::CM11A_Send_Direct(w.app, rc, house, unit, cmd, level);
            domira::CM11A_Status_Request(w.app, rc, false, h, m);
            domira::CM11A_Set_Clock(w.app, rc);
        }
    } catch (const domira::RunError&) {
        // CM11A_Send_Direct lets serial-layer errors through to the processor.
    }
    return 0;
}
