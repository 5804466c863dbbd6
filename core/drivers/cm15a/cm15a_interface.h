#pragma once

#include "core/drivers/cm15a/cm15a_driver.h"
#include "core/drivers/usb/usb_interface.h"

#include <array>

namespace domira {

// The CM15A on USB: the CM11A's commands with the CM11A's outcomes, and what it hears on the
// power line and over the air. An RF command for a house it relays to the power line is traffic
// there too; any other RF message is only told.
class Cm15aInterface : public UsbInterface {
public:
    Cm15aInterface(const InterfaceTraits& traits, UsbDevice& device, const DriverContext& context)
        : UsbInterface(traits, device, context), driver_(frames_, context.clock) {}

    Result send(const X10Command& command) override;
    Result setClock() override;
    std::string serveIncoming() override;

private:
    int monitoredHouse() const;

    Cm15aDriver driver_;
};

// The houses of a relay setting ("A,B" or "AB"); letters outside A..P are ignored.
std::array<bool, 16> RelayedHouses(const std::string& setting);

} // namespace domira
