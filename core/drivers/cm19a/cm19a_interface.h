#pragma once

#include "core/drivers/cm19a/cm19a_driver.h"
#include "core/drivers/usb/usb_interface.h"

namespace domira {

// The CM19A on USB: X10 commands over the air (ON, OFF, DIM and BRIGHT have an RF form), and
// the RF it hears. It keeps no clock.
class Cm19aInterface : public UsbInterface {
public:
    Cm19aInterface(const InterfaceTraits& traits, UsbDevice& device, const DriverContext& context)
        : UsbInterface(traits, device, context), driver_(frames_) {}

    Result send(const X10Command& command) override;
    std::string serveIncoming() override;

protected:
    Result start() override { return driver_.start(); }

private:
    Cm19aDriver driver_;
};

} // namespace domira
