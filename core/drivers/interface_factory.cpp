#include "core/drivers/interface_factory.h"

#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/cm15a/cm15a_interface.h"
#include "core/drivers/cm17a/cm17a_interface.h"
#include "core/drivers/cm19a/cm19a_interface.h"
#include "core/drivers/cp290/cp290_interface.h"
#include "platform/run_error.h"

namespace domira {

namespace {

SerialPort& SerialLinkOf(const InterfaceTraits& traits, const DriverContext& context) {
    auto* port = dynamic_cast<SerialPort*>(context.links.link(*traits.linkName));
    if (!port)
        throw RunError(errnum::DeviceLost, std::string("No serial port for the ") + traits.name);
    return *port;
}

template <class Driver>
std::unique_ptr<X10Interface> OnSerial(const InterfaceTraits& traits,
                                       const DriverContext& context) {
    return std::make_unique<Driver>(traits, SerialLinkOf(traits, context), context);
}

template <class Driver>
std::unique_ptr<X10Interface> OnUsb(const InterfaceTraits& traits, const DriverContext& context) {
    auto* device = dynamic_cast<UsbDevice*>(context.links.link(*traits.linkName));
    if (!device)
        throw RunError(errnum::DeviceLost, std::string("No USB link for the ") + traits.name);
    return std::make_unique<Driver>(traits, *device, context);
}

} // namespace

std::unique_ptr<X10Interface> MakeInterface(const InterfaceTraits& traits,
                                            const DriverContext& context) {
    switch (traits.kind) {
    case CP290:
        return OnSerial<Cp290Interface>(traits, context);
    case CM11A:
    case CP10A:
        return OnSerial<Cm11aInterface>(traits, context);
    case CM15A:
        return OnUsb<Cm15aInterface>(traits, context);
    case CM19A:
        return OnUsb<Cm19aInterface>(traits, context);
    case CM17A:
        return OnSerial<Cm17aInterface>(traits, context);
    }
    return nullptr;
}

} // namespace domira
