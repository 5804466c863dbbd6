#include "platform/qt/usb/qt_usb_device.h"

#include "platform/qt/usb/libusb_device.h"
#include "platform/qt/usb/sim_usb_device.h"
#include "platform/run_error.h"

#include <QDateTime>

namespace domira {

QtUsbDevice::QtUsbDevice(QObject* parent) : QObject(parent) {}

QtUsbDevice::~QtUsbDevice() = default;

void QtUsbDevice::setTraceFile(const std::string& path) {
    traceFile_.close();
    if (!path.empty())
        traceFile_.open(path, std::ios::app);
}

void QtUsbDevice::adopt(std::unique_ptr<UsbDevice> device) {
    device_ = std::move(device);
    device_->onFrameArrived = [this] {
        if (onFrameArrived)
            onFrameArrived();
    };
    device_->onUnplugged = [this] {
        if (onUnplugged)
            onUnplugged();
    };
    device_->onReplugged = [this] {
        if (onReplugged)
            onReplugged();
    };
    device_->trace = [this](const std::string& line) {
        if (traceFile_.is_open())
            traceFile_ << QDateTime::currentDateTime()
                              .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                              .toStdString()
                       << ' ' << line << std::endl;
        if (trace)
            trace(line);
    };
}

void QtUsbDevice::select(uint16_t vendor, uint16_t product, const std::string& where) {
    bool simulated = where.rfind("sim:", 0) == 0;
    if (!device_ || simulated != simulated_) {
        if (device_)
            device_->close();
        if (simulated)
            adopt(std::make_unique<SimUsbDevice>());
        else
            adopt(std::make_unique<LibusbDevice>());
        simulated_ = simulated;
    }
    device_->select(vendor, product, where);
}

bool QtUsbDevice::isOpen() const {
    return device_ && device_->isOpen();
}

void QtUsbDevice::open() {
    if (!device_)
        throw RunError(errnum::PortNotOpen, "no USB interface is chosen");
    device_->open();
}

void QtUsbDevice::close() {
    if (device_)
        device_->close();
}

void QtUsbDevice::send(const std::vector<uint8_t>& frame) {
    if (!device_)
        throw RunError(errnum::PortNotOpen, "no USB interface is chosen");
    device_->send(frame);
}

bool QtUsbDevice::takeFrame(std::vector<uint8_t>& frame) {
    return device_ && device_->takeFrame(frame);
}

int QtUsbDevice::waitingFrames() const {
    return device_ ? device_->waitingFrames() : 0;
}

} // namespace domira
