#pragma once

#include "platform/usb_device.h"

#include <QObject>

#include <fstream>
#include <memory>

namespace domira {

// The USB device the program is given: the simulated one for "sim:PATH", else the real one
// through libusb. With a trace file set, every transfer is written to it with the time.
class QtUsbDevice : public QObject, public UsbDevice {
    Q_OBJECT
public:
    explicit QtUsbDevice(QObject* parent = nullptr);
    ~QtUsbDevice() override;

    // Empty: no trace.
    void setTraceFile(const std::string& path);

    void select(uint16_t vendor, uint16_t product, const std::string& where) override;
    bool isOpen() const override;
    void open() override;
    void close() override;
    void send(const std::vector<uint8_t>& frame) override;
    bool takeFrame(std::vector<uint8_t>& frame) override;
    int waitingFrames() const override;

private:
    void adopt(std::unique_ptr<UsbDevice> device);

    std::unique_ptr<UsbDevice> device_;
    bool simulated_ = false;
    std::ofstream traceFile_;
};

} // namespace domira
