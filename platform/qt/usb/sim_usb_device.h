#pragma once

#include "platform/qt/modules/back_end_module.h"

#include <QLocalSocket>
#include <QObject>
#include <QTimer>

namespace domira {

// The simulated USB device: a Unix stream socket, each transfer one frame (a length byte 1..64,
// then the bytes), OUT written by us, IN read from the peer. The peer closing the socket is an
// unplug; while the device is wanted, the socket is tried again every second until it answers.
class SimUsbDevice : public QObject, public UsbBackEnd {
    Q_OBJECT
public:
    explicit SimUsbDevice(QObject* parent = nullptr);
    ~SimUsbDevice() override;

    void setModel(uint16_t, uint16_t) override {}
    // "sim:PATH" or PATH: the socket.
    void setWhere(const std::string& where) override;
    bool isOpen() const override;
    void open() override;
    void close() override;
    void send(const std::vector<uint8_t>& frame) override;

private:
    bool connectNow();
    void readFrames();
    void lost();

    std::string path_;
    QLocalSocket socket_;
    QTimer retry_;
    QByteArray pending_;
    bool wanted_ = false; // opened by the program and not closed since
};

} // namespace domira
