// A hostile interface: any bytes arriving unasked, served by the monitor until they are used up.
#include "core/engine/incoming_monitor.h"
#include "fuzz_world.h"
#include "tests/support/driver_access.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    domira::fuzz::World w;
    w.app.state.interfaceType = static_cast<int>(data[0] % 3);
    w.app.state.logIncomingTransmissions = (data[0] & 4) != 0;
    w.app.link.monitoredHouseCode = (data[0] & 8) ? 0x60 : -1;
    w.serial.arrive(std::vector<uint8_t>(data + 1, data + size), 0, (data[0] & 16) ? 300 : 0);
    // The service loop calls once per tick while bytes wait; bound the calls like a user would.
    for (int i = 0; i < 64; ++i) {
        w.world.advance(1500);
        domira::ServeIncoming(w.app);
        if (w.serial.buffered() == 0 && i > 2)
            break;
    }
    return 0;
}
