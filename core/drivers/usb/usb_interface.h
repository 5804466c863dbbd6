#pragma once

#include "core/drivers/cm15a/cm15a_driver.h"
#include "core/drivers/interface_factory.h"
#include "core/drivers/result.h"
#include "core/drivers/usb/frame_exchange.h"
#include "core/drivers/x10_interface.h"
#include "platform/usb_device.h"

namespace domira {

// What the USB interfaces share: the device of their model, opened as a serial port is (a
// failure shown once per error number and kept as the port problem), the frames, and hot-plug:
// a pulled adapter ends what waits on it with DeviceLost, and when it is back the port problem
// is cleared, so the next command goes through without a restart.
class UsbInterface : public X10Interface {
public:
    UsbInterface(const InterfaceTraits& traits, UsbDevice& device, const DriverContext& context);
    ~UsbInterface() override;

    void open() override;
    void close() override;
    bool isOpen() override { return device_.isOpen(); }
    int waitingCount() override { return frames_.waiting(); }
    int16_t portError() const override { return context_.memory.portError; }
    void clearPortError() override { context_.memory.portError = 0; }

    // The CM15A has a clock but no way to read it; neither model has a status to learn from.
    ClockReading readClock(bool) override { return {ReplyIncomplete, 0, 0, 0}; }

protected:
    // After each open: what the model needs before it works.
    virtual Result start() { return Ok; }
    // Tells what a report carried and gives its text.
    std::string tell(const HeardReport& report);

    UsbDevice& device_;
    DriverContext context_;
    FrameExchange frames_;
};

} // namespace domira
