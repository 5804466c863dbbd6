#include "platform/qt/usb/sim_usb_device.h"

#include "platform/qt/qt_serial_port.h"
#include "platform/run_error.h"

namespace domira {

namespace {
constexpr int RetryMs = 1000;
}

SimUsbDevice::SimUsbDevice(QObject* parent) : QObject(parent) {
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (connectNow()) {
            retry_.stop();
            if (onReplugged)
                onReplugged();
        }
    });
    connect(&socket_, &QLocalSocket::readyRead, this, &SimUsbDevice::readFrames);
    connect(&socket_, &QLocalSocket::disconnected, this, &SimUsbDevice::lost);
}

SimUsbDevice::~SimUsbDevice() {
    wanted_ = false;
    socket_.disconnect(this);
    socket_.abort();
}

void SimUsbDevice::setWhere(const std::string& where) {
    std::string path = where.rfind("sim:", 0) == 0 ? where.substr(4) : where;
    if (path == path_)
        return;
    close();
    path_ = path;
}

bool SimUsbDevice::isOpen() const {
    return socket_.state() == QLocalSocket::ConnectedState;
}

bool SimUsbDevice::connectNow() {
    socket_.abort();
    pending_.clear();
    socket_.connectToServer(QString::fromStdString(path_));
    // A local socket connects at once or not at all.
    return socket_.waitForConnected(0) || socket_.state() == QLocalSocket::ConnectedState;
}

void SimUsbDevice::open() {
    if (isOpen())
        return;
    wanted_ = true;
    if (connectNow()) {
        retry_.stop();
        return;
    }
    QLocalSocket::LocalSocketError e = socket_.error();
    std::string why = socket_.errorString().toStdString();
    socket_.abort();
    retry_.start(); // a simulated adapter may be plugged in later
    if (e == QLocalSocket::SocketAccessError)
        throw RunError(errnum::PortAccessDenied,
                       "the simulated USB device " + path_ + " may not be opened: " + why);
    if (e == QLocalSocket::ServerNotFoundError)
        why = "nothing listens there (is x10sim running?)";
    throw RunError(errnum::DeviceNotFound,
                   "no simulated USB device answers at " + path_ + ": " + why);
}

void SimUsbDevice::close() {
    wanted_ = false; // what the abort disconnects is no unplug
    retry_.stop();
    socket_.abort();
    discardInput();
    pending_.clear();
}

void SimUsbDevice::send(const std::vector<uint8_t>& frame) {
    if (!isOpen())
        throw RunError(errnum::PortNotOpen, "the simulated USB device " + path_ + " is not open");
    if (frame.empty() || frame.size() > MaxFrame)
        throw RunError(errnum::InvalidArgument, "a USB transfer is 1 to 64 bytes");
    QByteArray out;
    out.append(static_cast<char>(frame.size()));
    out.append(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    if (socket_.write(out) != out.size() || !socket_.flush()) {
        if (socket_.state() != QLocalSocket::ConnectedState)
            throw RunError(errnum::DeviceLost, "the simulated USB device " + path_ + " is gone");
    }
}

namespace {

// Whether bytes are whole frames, one after the other, and nothing else.
bool WholeFrames(const QByteArray& bytes, int maxFrame) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        int length = static_cast<uint8_t>(bytes[at]);
        if (length < 1 || length > maxFrame)
            return false;
        at += length + 1;
    }
    return at == bytes.size();
}

} // namespace

// The peer writes each frame whole (a local socket does not split so few bytes), so a read
// that brings whole frames starts afresh: a broken frame left before it (a length byte without
// all its bytes) is given up, and a length no frame has is skipped a byte at a time. Not a
// reconnect: the frames behind it pass.
void SimUsbDevice::readFrames() {
    QByteArray chunk = socket_.readAll();
    if (!pending_.isEmpty() && WholeFrames(chunk, MaxFrame))
        pending_.clear();
    pending_.append(chunk);
    while (!pending_.isEmpty()) {
        int length = static_cast<uint8_t>(pending_[0]);
        if (length < 1 || length > MaxFrame) {
            pending_.remove(0, 1);
            continue;
        }
        if (pending_.size() < length + 1)
            break;
        std::vector<uint8_t> frame(pending_.begin() + 1, pending_.begin() + 1 + length);
        pending_.remove(0, length + 1);
        received(std::move(frame));
    }
}

void SimUsbDevice::lost() {
    if (!wanted_)
        return;
    pending_.clear();
    retry_.start();
    if (onUnplugged)
        onUnplugged();
}

} // namespace domira
