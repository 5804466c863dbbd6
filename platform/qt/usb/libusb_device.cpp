#include "platform/qt/usb/libusb_device.h"

#include "platform/qt/qt_serial_port.h"
#include "platform/run_error.h"

#include <libusb-1.0/libusb.h>
#include <poll.h>

#include <array>
#include <string>
#include <vector>

namespace domira {

namespace {

constexpr int RetryMs = 2000;
constexpr unsigned SendTimeoutMs = 1000;

std::string ErrorText(int rc) {
    return libusb_strerror(static_cast<libusb_error>(rc));
}

// "1-2.3": the bus and the ports from the root hub, as the kernel names the device.
std::string BusPath(libusb_device* d) {
    uint8_t ports[8];
    int n = libusb_get_port_numbers(d, ports, sizeof ports);
    std::string path = std::to_string(libusb_get_bus_number(d));
    for (int i = 0; i < n; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

// Where a device sits, to compare: its bus, then its ports from the root hub.
std::array<int, 9> Place(libusb_device* d) {
    uint8_t ports[8];
    int n = libusb_get_port_numbers(d, ports, sizeof ports);
    std::array<int, 9> place{};
    place[0] = libusb_get_bus_number(d);
    for (int i = 0; i < n; ++i)
        place[i + 1] = ports[i];
    return place;
}

std::string SerialNumber(libusb_device* d, const libusb_device_descriptor& desc) {
    if (desc.iSerialNumber == 0)
        return {};
    libusb_device_handle* h = nullptr;
    if (libusb_open(d, &h) != 0)
        return {};
    unsigned char text[128] = {};
    int n = libusb_get_string_descriptor_ascii(h, desc.iSerialNumber, text, sizeof text);
    libusb_close(h);
    return n > 0 ? std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n)) : "";
}

} // namespace

LibusbDevice::LibusbDevice(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, &LibusbDevice::handleEvents);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &LibusbDevice::tryReopen);
}

LibusbDevice::~LibusbDevice() {
    wanted_ = false;
    release();
    if (context_) {
        if (hotplugRegistered_)
            libusb_hotplug_deregister_callback(context_, hotplugHandle_);
        libusb_set_pollfd_notifiers(context_, nullptr, nullptr, nullptr);
        notifiers_.clear();
        libusb_exit(context_);
    }
}

void LibusbDevice::startContext() {
    if (context_)
        return;
    if (int rc = libusb_init(&context_); rc != 0) {
        context_ = nullptr;
        throw RunError(errnum::OpenFailed, "USB cannot be used: " + ErrorText(rc));
    }
    if (const libusb_pollfd** fds = libusb_get_pollfds(context_)) {
        for (const libusb_pollfd** p = fds; *p; ++p)
            watch((*p)->fd, (*p)->events);
        libusb_free_pollfds(fds);
    }
    libusb_set_pollfd_notifiers(context_, &LibusbDevice::pollfdAdded, &LibusbDevice::pollfdRemoved,
                                this);
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        libusb_hotplug_callback_handle handle = 0;
        int rc = libusb_hotplug_register_callback(
            context_,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                              LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_NO_FLAGS, vendor_, product_, LIBUSB_HOTPLUG_MATCH_ANY,
            [](libusb_context* c, libusb_device* d, libusb_hotplug_event e, void* self) {
                return LibusbDevice::hotplug(c, d, static_cast<int>(e), self);
            },
            this, &handle);
        hotplugRegistered_ = rc == LIBUSB_SUCCESS;
        hotplugHandle_ = handle;
    }
}

void LibusbDevice::watch(int fd, short events) {
    auto& pair = notifiers_[fd];
    if (events & POLLIN) {
        pair.first = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(pair.first.get(), &QSocketNotifier::activated, this, &LibusbDevice::handleEvents);
    }
    if (events & POLLOUT) {
        pair.second = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        connect(pair.second.get(), &QSocketNotifier::activated, this, &LibusbDevice::handleEvents);
    }
}

void LibusbDevice::unwatch(int fd) {
    auto it = notifiers_.find(fd);
    if (it == notifiers_.end())
        return;
    // A notifier may be the one whose signal is running; delete it later, but stop it now: the
    // descriptor may be closed before the loop's next turn.
    for (auto* n : {&it->second.first, &it->second.second}) {
        if (*n) {
            (*n)->setEnabled(false);
            n->release()->deleteLater();
        }
    }
    notifiers_.erase(it);
}

void LibusbDevice::pollfdAdded(int fd, short events, void* self) {
    static_cast<LibusbDevice*>(self)->watch(fd, events);
}

void LibusbDevice::pollfdRemoved(int fd, void* self) {
    static_cast<LibusbDevice*>(self)->unwatch(fd);
}

void LibusbDevice::handleEvents() {
    if (!context_)
        return;
    timeval zero{0, 0};
    libusb_handle_events_timeout_completed(context_, &zero, nullptr);
    armTimeout();
}

void LibusbDevice::armTimeout() {
    // Where libusb's descriptors do not carry its time-outs, it says when it wants to run.
    if (!context_ || libusb_pollfds_handle_timeouts(context_))
        return;
    timeval next{};
    if (libusb_get_next_timeout(context_, &next) == 1)
        timeout_.start(static_cast<int>(next.tv_sec * 1000 + (next.tv_usec + 999) / 1000));
}

void LibusbDevice::setModel(uint16_t vendor, uint16_t product) {
    choose(vendor, product, where_);
}

void LibusbDevice::setWhere(const std::string& where) {
    choose(vendor_, product_, where);
}

void LibusbDevice::choose(uint16_t vendor, uint16_t product, const std::string& where) {
    if (vendor == vendor_ && product == product_ && where == where_)
        return;
    close();
    if (context_ && hotplugRegistered_) {
        libusb_hotplug_deregister_callback(context_, hotplugHandle_);
        hotplugRegistered_ = false;
    }
    if (context_) {
        libusb_set_pollfd_notifiers(context_, nullptr, nullptr, nullptr);
        notifiers_.clear();
        libusb_exit(context_);
        context_ = nullptr;
    }
    vendor_ = vendor;
    product_ = product;
    where_ = where;
}

libusb_device* LibusbDevice::find(std::string& why) {
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(context_, &list);
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != 0 || desc.idVendor != vendor_ ||
            desc.idProduct != product_)
            continue;
        // The first of the model is the one nearest the first bus's first port, whatever the
        // order libusb lists them in (newest first).
        if (where_.empty()) {
            if (!found || Place(list[i]) < Place(found))
                found = list[i];
        } else if (where_ == BusPath(list[i]) || where_ == SerialNumber(list[i], desc)) {
            found = list[i];
            break;
        }
    }
    if (found)
        libusb_ref_device(found);
    if (n >= 0)
        libusb_free_device_list(list, 1);
    char id[16];
    std::snprintf(id, sizeof id, "%04x:%04x", vendor_, product_);
    why = std::string("no USB device ") + id + (where_.empty() ? "" : " at " + where_) +
          " is plugged in";
    return found;
}

void LibusbDevice::open() {
    if (isOpen())
        return;
    startContext();
    wanted_ = true;
    std::string why;
    libusb_device* device = find(why);
    if (!device) {
        if (!hotplugRegistered_)
            retry_.start();
        throw RunError(errnum::DeviceNotFound, why);
    }
    try {
        openDevice(device);
    } catch (...) {
        libusb_unref_device(device);
        throw;
    }
    libusb_unref_device(device);
    retry_.stop();
}

void LibusbDevice::openDevice(libusb_device* device) {
    if (int rc = libusb_open(device, &handle_); rc != 0) {
        handle_ = nullptr;
        throw RunError(rc == LIBUSB_ERROR_ACCESS ? errnum::PortAccessDenied : errnum::OpenFailed,
                       "the USB device at " + BusPath(device) +
                           " cannot be opened: " + ErrorText(rc) +
                           (rc == LIBUSB_ERROR_ACCESS ? " (is the udev rule installed?)" : ""));
    }
    // Some kernels bind a remote-control driver to the CM19A; take the interface from it.
    libusb_set_auto_detach_kernel_driver(handle_, 1);
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) == 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        interface_ = alt.bInterfaceNumber;
        for (int i = 0; i < alt.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[i];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_INTERRUPT)
                continue;
            if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN)
                inEndpoint_ = ep.bEndpointAddress;
            else
                outEndpoint_ = ep.bEndpointAddress;
        }
        libusb_free_config_descriptor(config);
    }
    if (int rc = libusb_claim_interface(handle_, interface_); rc != 0) {
        libusb_close(handle_);
        handle_ = nullptr;
        throw RunError(rc == LIBUSB_ERROR_BUSY ? errnum::OpenFailed : errnum::PortAccessDenied,
                       "the USB interface cannot be claimed: " + ErrorText(rc));
    }
    submitIn();
}

void LibusbDevice::submitIn() {
    // Every opening allocates its own (release() frees it): one whose cancellation never came
    // back is not sent again.
    if (!in_)
        in_ = libusb_alloc_transfer(0);
    libusb_fill_interrupt_transfer(in_, handle_, inEndpoint_, inBuffer_, sizeof inBuffer_,
                                   &LibusbDevice::transferDone, this, 0);
    inPending_ = libusb_submit_transfer(in_) == 0;
    if (!inPending_)
        lost();
    armTimeout();
}

void LibusbDevice::transferDone(libusb_transfer* transfer) {
    static_cast<LibusbDevice*>(transfer->user_data)->inDone(transfer);
}

void LibusbDevice::inDone(libusb_transfer* t) {
    inPending_ = false;
    // Closing: a transfer that completed instead of being cancelled is not sent again.
    if (t->status == LIBUSB_TRANSFER_CANCELLED || !handle_ || closing_)
        return;
    if (t->status != LIBUSB_TRANSFER_COMPLETED && t->status != LIBUSB_TRANSFER_TIMED_OUT) {
        lost();
        return;
    }
    // Handed on from the loop: this may run inside a send's own wait for its transfer, and the
    // caller of send() does not expect the answer before send() has returned. Kept before the
    // next transfer is submitted, so that a loss that submission meets comes after it.
    if (t->actual_length > 0) {
        arrived_.emplace_back(t->buffer, t->buffer + t->actual_length);
        if (arrived_.size() == 1)
            QMetaObject::invokeMethod(this, &LibusbDevice::handOn, Qt::QueuedConnection);
    }
    submitIn();
}

void LibusbDevice::handOn() {
    // A device closed meanwhile dropped its frames.
    while (!arrived_.empty()) {
        std::vector<uint8_t> frame = std::move(arrived_.front());
        arrived_.pop_front();
        received(std::move(frame));
    }
    if (lostAfterFrames_) {
        lostAfterFrames_ = false;
        lost();
    }
}

void LibusbDevice::send(const std::vector<uint8_t>& frame) {
    if (gone_)
        throw RunError(errnum::DeviceLost, "the USB interface went away");
    if (!isOpen())
        throw RunError(errnum::PortNotOpen, "the USB interface is not open");
    if (frame.empty() || frame.size() > MaxFrame)
        throw RunError(errnum::InvalidArgument, "a USB transfer is 1 to 64 bytes");
    std::vector<uint8_t> data = frame;
    int sent = 0;
    int rc = libusb_interrupt_transfer(handle_, outEndpoint_, data.data(),
                                       static_cast<int>(data.size()), &sent, SendTimeoutMs);
    if (rc == LIBUSB_ERROR_NO_DEVICE || rc == LIBUSB_ERROR_IO || rc == LIBUSB_ERROR_PIPE) {
        lost();
        throw RunError(errnum::DeviceLost, "the USB interface went away: " + ErrorText(rc));
    }
    if (rc != 0 || sent != static_cast<int>(data.size()))
        throw RunError(errnum::WriteFailed,
                       "the USB interface did not take the transfer: " + ErrorText(rc));
}

void LibusbDevice::release() {
    closing_ = true;
    arrived_.clear();
    lostAfterFrames_ = false;
    // The cancellation completes through the event handling; wait for it, briefly. One that
    // libusb refuses (the device is gone) never completes.
    if (in_ && inPending_ && libusb_cancel_transfer(in_) == 0) {
        for (int i = 0; i < 10 && inPending_ && context_; ++i) {
            timeval tenth{0, 100000};
            libusb_handle_events_timeout_completed(context_, &tenth, nullptr);
        }
    }
    if (handle_) {
        libusb_release_interface(handle_, interface_);
        // Also drops a transfer still in flight from libusb's list; the kernel ends its URB
        // with the descriptor, so the transfer may be freed after it.
        libusb_close(handle_);
        handle_ = nullptr;
    }
    if (in_) {
        libusb_free_transfer(in_);
        in_ = nullptr;
    }
    inPending_ = false;
    gone_ = false;
    closing_ = false;
}

void LibusbDevice::close() {
    wanted_ = false;
    retry_.stop();
    release();
    discardInput();
}

void LibusbDevice::lost() {
    if (!handle_ || gone_ || closing_)
        return;
    // What the device sent before it went comes first: an answer that arrived is not turned
    // into a loss.
    if (!arrived_.empty()) {
        lostAfterFrames_ = true;
        return;
    }
    gone_ = true;
    // Freed later: this may run inside the transfer's own callback.
    QTimer::singleShot(0, this, [this] {
        // A close (and perhaps a new open) came first: the handle now is not the lost one.
        if (!gone_)
            return;
        release();
        if (wanted_ && !hotplugRegistered_)
            retry_.start();
    });
    if (onUnplugged)
        onUnplugged();
}

void LibusbDevice::tryReopen() {
    if (!wanted_ || isOpen())
        return;
    std::string why;
    libusb_device* device = find(why);
    if (!device)
        return;
    try {
        openDevice(device);
        retry_.stop();
        if (onReplugged)
            onReplugged();
    } catch (const RunError&) {
        // Still not ready (the kernel may not have made the node or set its permissions yet):
        // try again, also where hot-plug told us, since it tells an arrival only once.
        retry_.start();
    }
    libusb_unref_device(device);
}

int LibusbDevice::hotplug(libusb_context*, libusb_device* device, int event, void* self) {
    auto* d = static_cast<LibusbDevice*>(self);
    // Ours is gone: told now, whether or not its transfers have said so yet.
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT && d->handle_ &&
        libusb_get_device(d->handle_) == device)
        d->lost();
    // Opening happens on the next turn of the loop, outside libusb's event handling.
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        QTimer::singleShot(0, d, [d] { d->tryReopen(); });
    return 0;
}

} // namespace domira
