#include "platform/qt/qt_serial_port.h"

#include "platform/run_error.h"

#include <QSerialPort>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace domira {

namespace {

constexpr int WriteBoundMs = 1000;
// What the port holds received and unread; beyond it the operating system's buffer takes over,
// which a device that keeps sending overruns instead of the program's memory. Far more than any
// reply or upload, and more than a monitor pass reads.
constexpr qint64 ReceiveBufferBytes = 4096;

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ',')
            fields.emplace_back();
        else if (c != ' ')
            fields.back() += c;
    }
    return fields;
}

bool ToInt(const std::string& s, int& value) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

[[noreturn]] void BadSettings(const std::string& text) {
    throw RunError(errnum::BadSettings,
                   "Invalid line settings \"" + text + "\" (expected baud,parity,data,stop)");
}

QSerialPort::Parity ToQtParity(char p) {
    switch (p) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

int NumberOf(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return errnum::DeviceNotFound;
    case QSerialPort::PermissionError:
        return errnum::PortAccessDenied;
    case QSerialPort::OpenError:
        return errnum::OpenFailed;
    case QSerialPort::WriteError:
        return errnum::WriteFailed;
    case QSerialPort::ReadError:
        return errnum::ReadFailed;
    case QSerialPort::ResourceError:
        return errnum::DeviceLost;
    case QSerialPort::UnsupportedOperationError:
        return errnum::BadSettings;
    case QSerialPort::TimeoutError:
        return errnum::TimedOut;
    case QSerialPort::NotOpenError:
        return errnum::PortNotOpen;
    default:
        return errnum::SerialFailure;
    }
}

// A text that tells the user what to do about a failed opening.
std::string OpenFailureText(QSerialPort::SerialPortError error, const std::string& device,
                            const std::string& detail) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return "no serial device " + device +
               " (check the cable, or set the device in the [Ports] section of the settings file)";
    case QSerialPort::PermissionError:
        if (detail.find("lock") != std::string::npos)
            return device + " is in use by another program (" + detail + ")";
        return "permission denied for " + device +
               "; add your user to the dialout group (sudo usermod -aG dialout $USER) and log in "
               "again";
    default:
        return device + " could not be opened: " + detail;
    }
}

bool IsDeviceFailure(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
}

} // namespace

LineSettingsValue ParseLineSettings(const std::string& text) {
    std::vector<std::string> f = SplitFields(text);
    LineSettingsValue v;
    if (f.size() != 4 || !ToInt(f[0], v.baud) || v.baud <= 0 || f[1].size() != 1 ||
        !ToInt(f[2], v.dataBits) || v.dataBits < 5 || v.dataBits > 8 || !ToInt(f[3], v.stopBits) ||
        (v.stopBits != 1 && v.stopBits != 2))
        BadSettings(text);
    v.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(f[1][0])));
    if (std::string("NEOMS").find(v.parity) == std::string::npos)
        BadSettings(text);
    return v;
}

std::string QtSerialPort::DefaultDevice(int port) {
    return "/dev/ttyS" + std::to_string(port - 1);
}

QtSerialPort::QtSerialPort(Resolver resolver)
    : resolver_(std::move(resolver)), port_(std::make_unique<QSerialPort>()) {
    QObject::connect(port_.get(), &QSerialPort::readyRead, [this] {
        if (onBytesArrived)
            onBytesArrived();
    });
    // A tty whose other side hung up (adapter pulled, simulator gone) reads as end of file for
    // ever: QSerialPort reports a read error on every pass of the event loop and keeps its read
    // notifier on, so the loop would spin. The port is let go as soon as the loop is back.
    QObject::connect(port_.get(), &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError error) {
                         if (!IsDeviceFailure(error) || lost_ || !port_->isOpen())
                             return;
                         lost_ = true;
                         QMetaObject::invokeMethod(
                             port_.get(), [this] { checkHealth(); }, Qt::QueuedConnection);
                     });
}

QtSerialPort::~QtSerialPort() {
    if (linesOnly())
        ::close(linesFd_);
}

std::string QtSerialPort::deviceName() const {
    return resolver_ ? resolver_(portNumber_) : DefaultDevice(portNumber_);
}

void QtSerialPort::setPortNumber(int port) {
    portNumber_ = port;
}

void QtSerialPort::setSettings(const std::string& settings) {
    line_ = ParseLineSettings(settings);
    if (port_->isOpen() && !linesOnly())
        applyLine();
}

// A device that failed while the port was open (the event loop saw it) counts as closed, so that
// the next operation opens afresh instead of meeting the dead one.
bool QtSerialPort::isOpen() const {
    if (linesOnly())
        return true;
    return port_->isOpen() && !lost_ && port_->error() != QSerialPort::ResourceError;
}

void QtSerialPort::open() {
    checkHealth();
    lost_ = false;
    device_ = deviceName();
    if (device_.empty())
        throw RunError(errnum::DeviceNotFound,
                       "no serial device is set for COM" + std::to_string(portNumber_));
    if (port_->isOpen() || linesOnly())
        throw RunError(errnum::OpenFailed, device_ + " is already open");
    if (device_.rfind(LinesPrefix, 0) == 0) {
        openLines();
        return;
    }
    port_->setPortName(QString::fromStdString(device_));
    port_->setReadBufferSize(ReceiveBufferBytes);
    if (!port_->open(QIODevice::ReadWrite)) {
        QSerialPort::SerialPortError error = port_->error();
        std::string detail = port_->errorString().toStdString();
        port_->clearError();
        throw RunError(NumberOf(error), OpenFailureText(error, device_, detail));
    }
    try {
        applyLine();
    } catch (const RunError&) {
        port_->close();
        throw;
    }
}

void QtSerialPort::openLines() {
    const std::string path = device_.substr(std::strlen(LinesPrefix));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        throw RunError(errnum::DeviceNotFound, "no socket path in " + device_);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw RunError(errnum::OpenFailed,
                       device_ + " could not be opened: " + std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EACCES || e == EPERM)
            throw RunError(errnum::PortAccessDenied, "permission denied for " + device_);
        throw RunError(errnum::DeviceNotFound,
                       "nothing listens at " + path + " (" + std::strerror(e) + ")");
    }
    linesFd_ = fd;
}

void QtSerialPort::setModemLines(bool dtr, bool rts) {
    requireOpen("modem lines");
    if (linesOnly()) {
        const auto byte = static_cast<uint8_t>((dtr ? 1 : 0) | (rts ? 2 : 0));
        ssize_t n;
        do
            n = ::send(linesFd_, &byte, 1, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n == 1)
            return;
        const int e = errno;
        ::close(linesFd_);
        linesFd_ = -1;
        throw RunError(errnum::DeviceLost,
                       "the simulated port " + device_ + " went away: " + std::strerror(e));
    }
    if (!port_->setDataTerminalReady(dtr) || !port_->setRequestToSend(rts))
        fail("modem lines");
}

void QtSerialPort::applyLine() {
    bool ok =
        port_->setBaudRate(line_.baud) &&
        port_->setDataBits(static_cast<QSerialPort::DataBits>(line_.dataBits)) &&
        port_->setParity(ToQtParity(line_.parity)) &&
        port_->setStopBits(line_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        std::string detail = port_->errorString().toStdString();
        port_->clearError();
        throw RunError(errnum::BadSettings, device_ + " does not accept the line settings " +
                                                std::to_string(line_.baud) + "," + line_.parity +
                                                "," + std::to_string(line_.dataBits) + "," +
                                                std::to_string(line_.stopBits) + ": " + detail);
    }
}

void QtSerialPort::close() {
    lost_ = false;
    if (linesOnly()) {
        ::close(linesFd_);
        linesFd_ = -1;
    }
    if (port_->isOpen())
        port_->close();
    port_->clearError();
}

// A device that failed (unplugged adapter, simulator gone) is closed at once so that its node
// is released; the exchange under way then meets DeviceLost on every call.
void QtSerialPort::checkHealth() {
    if (port_->isOpen() && IsDeviceFailure(port_->error()))
        lost_ = true;
    if (lost_ && port_->isOpen()) {
        port_->close();
        port_->clearError();
    }
}

void QtSerialPort::requireOpen(const char* what) {
    if (linesOnly())
        return;
    checkHealth();
    if (lost_)
        throw RunError(errnum::DeviceLost, "the serial device " + device_ +
                                               " was disconnected or failed (" + what + ")");
    if (!port_->isOpen())
        throw RunError(errnum::PortNotOpen,
                       std::string("the serial port is not open (") + what + ")");
}

void QtSerialPort::fail(const char* what) {
    QSerialPort::SerialPortError error = port_->error();
    std::string detail = port_->errorString().toStdString();
    if (IsDeviceFailure(error)) {
        checkHealth();
        throw RunError(errnum::DeviceLost, "the serial device " + device_ +
                                               " was disconnected or failed (" + what +
                                               "): " + detail);
    }
    port_->clearError();
    if (error == QSerialPort::NoError)
        error = QSerialPort::UnknownError;
    throw RunError(NumberOf(error),
                   "serial " + std::string(what) + " on " + device_ + " failed: " + detail);
}

int QtSerialPort::waitingCount() {
    requireOpen("waiting count");
    if (linesOnly())
        return 0; // nothing ever comes back on the lines
    if (port_->bytesAvailable() == 0) {
        // Takes what the OS holds without blocking; with nothing there Qt reports a time-out.
        if (!port_->waitForReadyRead(0)) {
            if (port_->error() == QSerialPort::TimeoutError)
                port_->clearError();
            else if (port_->error() != QSerialPort::NoError)
                fail("read");
        }
    }
    qint64 n = port_->bytesAvailable();
    return n > 32767 ? 32767 : static_cast<int>(n);
}

void QtSerialPort::discardInput() {
    requireOpen("discard");
    if (linesOnly())
        return;
    if (!port_->clear(QSerialPort::Input))
        fail("discard");
}

uint8_t QtSerialPort::readByte() {
    requireOpen("read");
    if (linesOnly())
        throw RunError(errnum::ReadFailed, device_ + " carries the modem lines only");
    char c = 0;
    if (port_->read(&c, 1) != 1)
        fail("read");
    return static_cast<uint8_t>(c);
}

void QtSerialPort::writeByte(uint8_t byte) {
    requireOpen("write");
    if (linesOnly())
        throw RunError(errnum::WriteFailed, device_ + " carries the modem lines only");
    const char c = static_cast<char>(byte);
    if (port_->write(&c, 1) != 1)
        fail("write");
    port_->flush();
    // A tty takes bytes at once; the bound only matters for a device that stopped reading.
    while (port_->bytesToWrite() > 0) {
        if (port_->waitForBytesWritten(WriteBoundMs))
            continue;
        QSerialPort::SerialPortError error = port_->error();
        if (error != QSerialPort::TimeoutError && error != QSerialPort::NoError)
            fail("write");
        port_->clearError();
        throw RunError(errnum::TimedOut, device_ + " did not take a byte within " +
                                             std::to_string(WriteBoundMs) + " ms");
    }
    checkHealth();
    if (lost_)
        requireOpen("write");
}

} // namespace domira
