#include "core/drivers/usb/usb_interface.h"

#include "platform/run_error.h"

namespace domira {

namespace {

// What a pulled adapter's box says of it, as the platform says it of a transfer it meets.
const std::string GoneText = "the USB interface went away";

} // namespace

UsbInterface::UsbInterface(const InterfaceTraits& traits, UsbDevice& device,
                           const DriverContext& context)
    : X10Interface(traits), device_(device), context_(context),
      frames_(device, context.pump, context.clock) {
    device_.setModel(traits.usbVendor, traits.usbProduct);
    device_.onBytesArrived = [this] {
        if (onIncoming)
            onIncoming();
    };
    device_.onUnplugged = [this] { lost(); };
    device_.onReplugged = [this] {
        unplugged_ = false;
        clearPortError();
        begin();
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

void UsbInterface::takePortProblem(int number, const std::string& description, bool later) {
    int n = PortErrorNumber(number);
    if (n == context_.memory.portError)
        return;
    context_.memory.portError = n;
    std::string text = std::string("The ") + traits().name + " could not be opened: " + description;
    context_.memory.portProblem = text;
    auto show = [this, text] {
        context_.ui.messageBox(text, "Domira ~ ERROR", MsgIcon::Critical, MsgButtons::Ok);
    };
    if (!later) {
        show();
        return;
    }
    context_.pump.post([this, alive = std::weak_ptr<int>(alive_), n, show] {
        // Back already, or the problem was cleared or replaced: there is nothing to tell.
        if (!alive.expired() && context_.memory.portError == n)
            show();
    });
}

void UsbInterface::lost() {
    unplugged_ = true;
    repeats_.reset();
    started_ = false;
    // Refused from now on, not at the next send. The box waits for the next turn of the loop:
    // the device tells of the loss from inside its own event handling, and a modal box there
    // would run a loop inside it.
    takePortProblem(errnum::DeviceLost, GoneText, true);
}

void UsbInterface::begin() {
    Result rc = start();
    started_ = rc == Ok;
    if (!started_)
        takePortProblem(rc.number(), rc.text());
    else if (events.answered)
        events.answered();
}

void UsbInterface::open() {
    // A pulled adapter is opened again by the platform when it is back (onReplugged).
    if (unplugged_)
        return;
    if (device_.isOpen()) {
        // A start-up that failed is tried again once its port problem has been cleared.
        if (!started_ && portError() == 0)
            begin();
        return;
    }
    try {
        device_.open();
    } catch (const RunError& e) {
        takePortProblem(e.number(), e.description());
        return;
    }
    // Opened again after it was pulled: the port problem it left is over.
    clearPortError();
    frames_.forget();
    begin();
}

Result UsbInterface::ready() {
    // Cleared by the user while the adapter is still away: it is the port problem again.
    if (unplugged_ && portError() == 0)
        takePortProblem(errnum::DeviceLost, GoneText);
    if (portError() > 0)
        return PortProblem;
    open();
    if (device_.isOpen() && !started_)
        return PortProblem;
    return Ok;
}

void UsbInterface::close() {
    unplugged_ = false;
    started_ = false;
    frames_.forget();
    device_.close();
}

std::string UsbInterface::tell(const HeardReport& report) {
    // A remote's or a sensor's copies of one message are one event: nothing to show or tell.
    if (report.rf && repeats_.repeat(*report.rf, context_.clock.monotonicMs()))
        return {};
    for (const PowerLineEvent& e : report.events)
        if (events.heard)
            events.heard(e);
    if (report.rf && events.rf)
        events.rf(*report.rf, !report.events.empty());
    return report.text;
}

} // namespace domira
