#pragma once

#include "platform/qt/modules/back_end_module.h"

#include <QObject>

#include <fstream>
#include <functional>
#include <memory>

namespace domira {

// Which USB device to open and whether to trace it, read from the settings at every open.
struct UsbChoice {
    // Empty: the first of the model; a bus path ("1-2.3"), a serial number, or "sim:PATH".
    std::string where;
    // A file that gets every transfer with its time; empty for none.
    std::string traceFile;
};

// The USB device the program is given: the simulated one for "sim:PATH", else the real one
// through libusb, both from the USB module, loaded at the first open.
class QtUsbDevice : public QObject, public UsbDevice {
    Q_OBJECT
public:
    explicit QtUsbDevice(std::function<UsbChoice()> choice, QObject* parent = nullptr);
    ~QtUsbDevice() override;

    void setModel(uint16_t vendor, uint16_t product) override;
    bool isOpen() const override;
    void open() override;
    void close() override;
    void send(const std::vector<uint8_t>& frame) override;

private:
    void choose(const UsbChoice& choice);
    void note(const std::string& line);

    std::function<UsbChoice()> choice_;
    std::unique_ptr<UsbBackEnd> device_;
    bool simulated_ = false;
    uint16_t vendor_ = 0, product_ = 0;
    std::string traceFileName_;
    // Made only when tracing: a file stream sets up the C++ locale machinery, which costs the
    // service resident memory.
    std::unique_ptr<std::ofstream> traceFile_;
};

} // namespace domira
