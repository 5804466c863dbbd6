#include "core/drivers/usb/usb_interface.h"

#include "platform/run_error.h"

namespace domira {

UsbInterface::UsbInterface(const InterfaceTraits& traits, UsbDevice& device,
                           const DriverContext& context)
    : X10Interface(traits), device_(device), context_(context),
      frames_(device, context.pump, context.clock) {
    device_.setModel(traits.usbVendor, traits.usbProduct);
    device_.onBytesArrived = [this] {
        if (onIncoming)
            onIncoming();
    };
    device_.onReplugged = [this] {
        clearPortError();
        start();
        if (onIncoming)
            onIncoming();
    };
}

UsbInterface::~UsbInterface() {
    device_.onBytesArrived = nullptr;
    device_.onReplugged = nullptr;
    device_.onUnplugged = nullptr;
    device_.close();
}

void UsbInterface::open() {
    if (device_.isOpen())
        return;
    try {
        device_.open();
    } catch (const RunError& e) {
        int n = e.number() > 0 && e.number() <= 32767 ? e.number() : errnum::DeviceLost;
        if (n != context_.memory.portError) {
            context_.memory.portError = static_cast<int16_t>(n);
            context_.ui.messageBox(std::string("The ") + traits().name +
                                       " could not be opened: " + e.description(),
                                   "Domira ~ ERROR", MsgIcon::Critical, MsgButtons::Ok);
        }
        return;
    }
    // Opened again after it was pulled: the port problem it left is over.
    clearPortError();
    frames_.forget();
    start();
}

void UsbInterface::close() {
    frames_.forget();
    device_.close();
}

std::string UsbInterface::tell(const HeardReport& report) {
    for (const PowerLineEvent& e : report.events)
        if (events.heard)
            events.heard(e);
    if (report.rf && events.rf)
        events.rf(*report.rf, !report.events.empty());
    return report.text;
}

} // namespace domira
