#pragma once

#include "core/drivers/heard_report.h"
#include "core/drivers/interface_factory.h"
#include "core/drivers/result.h"
#include "core/drivers/usb/frame_exchange.h"
#include "core/drivers/x10_interface.h"
#include "core/drivers/x10rf/rf_repeats.h"
#include "platform/usb_device.h"

#include <memory>

namespace domira {

// What the USB interfaces share: the device of their model, opened as a serial port is (a
// failure shown once per error number and kept as the port problem), the frames, and hot-plug:
// a pulled adapter ends what waits on it with DeviceLost and is the port problem at once, and
// when it is back the port problem is cleared, so the next command goes through without a
// restart. A start-up that fails is reported as a failed open is.
class UsbInterface : public X10Interface {
public:
    UsbInterface(const InterfaceTraits& traits, UsbDevice& device, const DriverContext& context);
    ~UsbInterface() override;

    void open() override;
    void close() override;
    bool isOpen() override { return device_.isOpen(); }
    int waitingCount() override { return frames_.waiting(); }
    int portError() const override { return context_.memory.portError; }
    void clearPortError() override { context_.memory.portError = 0; }

protected:
    // After each open: what the model needs before it works.
    virtual Result start() { return Ok; }
    // Before an operation: PortProblem while the port has one (a pulled adapter has it until it
    // is back) or the start-up failed; otherwise the device is open, or its failed open is left
    // for the operation to meet, as on a serial port.
    Result ready();
    // Tells what a report carried and gives its text; a repeat of the RF message before it
    // tells nothing and gives no text.
    std::string tell(const HeardReport& report);

    UsbDevice& device_;
    DriverContext context_;
    FrameExchange frames_;

private:
    void begin();
    void lost();
    // Keeps the number as the port problem and shows the box, once per number; later: on the
    // next turn of the event loop, unless the problem is over by then.
    void takePortProblem(int number, const std::string& description, bool later = false);

    bool unplugged_ = false;
    bool started_ = false;
    rf::RepeatFilter repeats_;
    // What a posted box checks: the interface it was posted for may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace domira
