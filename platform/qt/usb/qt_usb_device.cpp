#include "platform/qt/usb/qt_usb_device.h"

#include "platform/qt/usb/libusb_device.h"
#include "platform/qt/usb/sim_usb_device.h"
#include "platform/run_error.h"

#include <QDateTime>

namespace domira {

namespace {
constexpr const char* SimPrefix = "sim:";
}

QtUsbDevice::QtUsbDevice(std::function<UsbChoice()> choice, QObject* parent)
    : QObject(parent), choice_(std::move(choice)) {}

QtUsbDevice::~QtUsbDevice() = default;

void QtUsbDevice::note(const std::string& line) {
    if (traceFile_.is_open())
        traceFile_ << QDateTime::currentDateTime()
                          .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                          .toStdString()
                   << ' ' << line << std::endl;
    if (trace)
        trace(line);
}

void QtUsbDevice::choose(const UsbChoice& c) {
    if (c.traceFile != traceFileName_) {
        traceFile_.close();
        traceFileName_ = c.traceFile;
        if (!traceFileName_.empty())
            traceFile_.open(traceFileName_, std::ios::app);
    }
    bool simulated = c.where.rfind(SimPrefix, 0) == 0;
    if (!device_ || simulated != simulated_) {
        if (device_)
            device_->close();
        simulated_ = simulated;
        if (simulated) {
            auto sim = std::make_unique<SimUsbDevice>();
            sim->setWhere(c.where);
            device_ = std::move(sim);
        } else {
            auto real = std::make_unique<LibusbDevice>();
            real->setWhere(c.where);
            device_ = std::move(real);
        }
        device_->setModel(vendor_, product_);
        device_->onBytesArrived = [this] {
            std::vector<uint8_t> frame;
            while (device_->takeFrame(frame)) {
                note("in " + HexFrame(frame));
                received(std::move(frame));
            }
        };
        device_->onUnplugged = [this] {
            note("unplugged");
            if (onUnplugged)
                onUnplugged();
        };
        device_->onReplugged = [this] {
            note("plugged in again");
            if (onReplugged)
                onReplugged();
        };
    } else if (simulated) {
        static_cast<SimUsbDevice*>(device_.get())->setWhere(c.where);
    } else {
        static_cast<LibusbDevice*>(device_.get())->setWhere(c.where);
    }
}

void QtUsbDevice::setModel(uint16_t vendor, uint16_t product) {
    vendor_ = vendor;
    product_ = product;
    if (device_)
        device_->setModel(vendor, product);
}

bool QtUsbDevice::isOpen() const {
    return device_ && device_->isOpen();
}

void QtUsbDevice::open() {
    if (isOpen())
        return;
    choose(choice_());
    device_->open();
    note("opened");
}

void QtUsbDevice::close() {
    if (device_)
        device_->close();
    discardInput();
}

void QtUsbDevice::send(const std::vector<uint8_t>& frame) {
    if (!device_)
        throw RunError(errnum::PortNotOpen, "the USB interface is not open");
    note("out " + HexFrame(frame));
    device_->send(frame);
}

} // namespace domira
