#include "platform/qt/usb/qt_usb_device.h"

#include "platform/qt/qt_serial_port.h"
#include "platform/run_error.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace domira {

namespace {
constexpr const char* SimPrefix = "sim:";
}

QtUsbDevice::QtUsbDevice(std::function<UsbChoice()> choice, QObject* parent)
    : QObject(parent), choice_(std::move(choice)) {}

QtUsbDevice::~QtUsbDevice() = default;

void QtUsbDevice::note(const std::string& line) {
    if (traceFile_ && traceFile_->is_open())
        *traceFile_ << QDateTime::currentDateTime()
                           .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                           .toStdString()
                    << ' ' << line << std::endl;
    if (trace)
        trace(line);
}

void QtUsbDevice::choose(const UsbChoice& c) {
    if (c.traceFile != traceFileName_) {
        traceFile_.reset();
        traceFileName_ = c.traceFile;
        if (!traceFileName_.empty()) {
            traceFile_ = std::make_unique<std::ofstream>(traceFileName_, std::ios::app);
            // Told once for the name, not at every transfer; the device works all the same.
            if (!traceFile_->is_open())
                std::fprintf(stderr, "domira: the USB trace %s cannot be written: %s\n",
                             traceFileName_.c_str(), std::strerror(errno));
        }
    }
    bool simulated = c.where.rfind(SimPrefix, 0) == 0;
    if (!device_ || simulated != simulated_) {
        if (device_)
            device_->close();
        simulated_ = simulated;
        device_.reset();
        auto module = backend::Load<backend::MakeUsbDevice>(backend::UsbModule);
        if (!module.make)
            throw RunError(errnum::OpenFailed, "USB support is not installed: " + module.problem);
        device_.reset(module.make(simulated));
        device_->setWhere(c.where);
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
    } else {
        device_->setWhere(c.where);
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
