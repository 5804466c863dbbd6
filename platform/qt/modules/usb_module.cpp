/*
 * Exports the build tag and one factory for both USB back ends; the caller owns the result.
 */
#include "platform/qt/modules/back_end_module.h"
#include "platform/qt/usb/libusb_device.h"
#include "platform/qt/usb/sim_usb_device.h"

DOMIRA_BACK_END_MODULE

DOMIRA_FACTORY domira::UsbBackEnd* domira_make(bool simulated) {
    if (simulated)
        return new domira::SimUsbDevice();
    return new domira::LibusbDevice();
}
