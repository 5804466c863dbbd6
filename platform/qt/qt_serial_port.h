#pragma once

#include "platform/serial_port.h"

#include <functional>
#include <memory>
#include <string>

class QSerialPort;

namespace domira {

// The port raises the serial numbers of errnum (platform/run_error.h); QSerialPort's errors map to
// them in NumberOf. A read that fails mid-exchange is DeviceLost, as the device vanishing is,
// because that is what a tty whose other side hung up gives.

// Line settings parsed from "baud,parity,data,stop" ("4800,N,8,1").
struct LineSettingsValue {
    int baud = 0;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;  // 5..8
    int stopBits = 1;  // 1 or 2 (the text "1.5" is refused: Linux cannot do it)
};
// Throws RunError(errnum::BadSettings) for a text that is not of that form.
LineSettingsValue ParseLineSettings(const std::string& text);

// The serial port on QSerialPort: raw, no flow control, every byte 0..255 unchanged. The port
// number becomes a device path through the resolver when the port opens. Needs a Qt event loop
// on the thread for data to arrive between calls; waitingCount also takes what the OS holds.
//
// A device "lines:PATH" is a simulated port that has modem lines and nothing else: the port
// connects to the Unix stream socket at PATH and writes one byte each time it sets the lines,
// bit 0 DTR and bit 1 RTS (1 for asserted). It carries no data either way.
class QtSerialPort : public SerialPort {
public:
    using Resolver = std::function<std::string(int port)>;
    // "/dev/ttyS<port-1>", the device of a port without an entry in the settings file.
    static std::string DefaultDevice(int port);

    explicit QtSerialPort(Resolver resolver = DefaultDevice);
    ~QtSerialPort() override;
    QtSerialPort(const QtSerialPort&) = delete;
    QtSerialPort& operator=(const QtSerialPort&) = delete;

    // The device the current port number stands for.
    std::string deviceName() const;

    void setPortNumber(int port) override;
    void setSettings(const std::string& settings) override;
    bool isOpen() const override;
    void open() override;
    void close() override;
    int waitingCount() override;
    void discardInput() override;
    uint8_t readByte() override;
    void writeByte(uint8_t byte) override;
    void setModemLines(bool dtr, bool rts) override;

    static constexpr const char* LinesPrefix = "lines:";

private:
    void applyLine();
    void requireOpen(const char* what);
    [[noreturn]] void fail(const char* what);
    void checkHealth();
    void openLines();
    bool linesOnly() const { return linesFd_ >= 0; }

    Resolver resolver_;
    std::unique_ptr<QSerialPort> port_;
    int portNumber_ = 1;
    LineSettingsValue line_{4800, 'N', 8, 1};
    std::string device_; // of the current or last opening
    // The device failed while open, as a call or the event loop saw; cleared by close(), open().
    bool lost_ = false;
    // The socket of a "lines:" device while it is open.
    int linesFd_ = -1;
};

} // namespace domira
