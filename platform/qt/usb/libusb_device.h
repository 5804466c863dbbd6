#pragma once

#include "platform/qt/modules/back_end_module.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct libusb_transfer;

namespace domira {

// A real USB interface through libusb-1.0, on the one thread's event loop: libusb's file
// descriptors are watched by socket notifiers and its time-outs by a timer, so no thread of
// libusb's or ours touches the program. The IN endpoint always has a transfer waiting, whose
// frames are handed on on the loop's next turn (never inside a send); an OUT transfer is sent and
// waited for. A device that goes away is looked for again when libusb tells of an arrival (or
// every two seconds where it cannot), and opened when it is back.
class LibusbDevice : public QObject, public UsbBackEnd {
    Q_OBJECT
public:
    explicit LibusbDevice(QObject* parent = nullptr);
    ~LibusbDevice() override;

    void setModel(uint16_t vendor, uint16_t product) override;
    // Empty for the first device of the model, a bus path ("1-2.3") or a serial number.
    void setWhere(const std::string& where) override;
    bool isOpen() const override { return handle_ != nullptr && !gone_; }
    void open() override;
    void close() override;
    void send(const std::vector<uint8_t>& frame) override;

private:
    void startContext();
    void watch(int fd, short events);
    void unwatch(int fd);
    void handleEvents();
    void armTimeout();
    libusb_device* find(std::string& why);
    void openDevice(libusb_device* device);
    void submitIn();
    void inDone(libusb_transfer* transfer);
    void handOn();
    void lost();
    void tryReopen();
    void release();
    void choose(uint16_t vendor, uint16_t product, const std::string& where);

    static void pollfdAdded(int fd, short events, void* self);
    static void pollfdRemoved(int fd, void* self);
    static void transferDone(libusb_transfer* transfer);
    static int hotplug(libusb_context*, libusb_device*, int event, void* self);

    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    libusb_transfer* in_ = nullptr;
    bool inPending_ = false;
    unsigned char inBuffer_[MaxFrame] = {};
    uint8_t inEndpoint_ = 0x81;
    uint8_t outEndpoint_ = 0x02;
    int interface_ = 0;
    uint16_t vendor_ = 0;
    uint16_t product_ = 0;
    std::string where_;
    bool wanted_ = false;
    bool gone_ = false; // pulled; the handle is released on the next turn of the loop
    bool closing_ = false;
    std::deque<std::vector<uint8_t>> arrived_; // IN frames to hand on at the next turn
    bool lostAfterFrames_ = false;             // gone, told once those frames are handed on
    bool hotplugRegistered_ = false;
    int hotplugHandle_ = 0;
    std::map<int, std::pair<std::unique_ptr<QSocketNotifier>, std::unique_ptr<QSocketNotifier>>>
        notifiers_;
    QTimer timeout_;
    QTimer retry_;
};

} // namespace domira
