#include "core/drivers/serial/serial_interface.h"

namespace domira {

SerialInterface::SerialInterface(const InterfaceTraits& traits, SerialPort& port,
                                 const DriverContext& context)
    : X10Interface(traits), session_(port, context, traits.lineSettings) {
    FillHouseCodeTable(houseCodes_);
    port.onBytesArrived = [this] {
        if (onIncoming)
            onIncoming();
    };
}

SerialInterface::~SerialInterface() {
    session_.port().onBytesArrived = nullptr;
}

} // namespace domira
