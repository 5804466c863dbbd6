// The Qt serial port on a pseudo-terminal: what goes over the line, byte for byte, and what a
// discard throws away.
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/run_error.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_qt_serial_port";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

Bytes AllByteValues() {
    Bytes all(256);
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<uint8_t>(b);
    return all;
}

// The far end of the line is the pty master; the port opens the slave, as on the simulator.
class QtSerialPortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtApp(); }

    QtSerialPortTest() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        device = ptsname(master);
        // The device is left cooked: the port itself must make the line transparent.
        port.setPortNumber(1);
        port.setSettings("4800,N,8,1");
        port.open();
    }
    ~QtSerialPortTest() override {
        port.close();
        if (master >= 0)
            close(master);
    }

    void sendFromInterface(const Bytes& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the interface received within a few seconds, up to `count` bytes.
    Bytes receivedByInterface(size_t count) {
        Bytes got;
        auto deadline = SteadyClock::now() + std::chrono::seconds(3);
        while (got.size() < count && SteadyClock::now() < deadline) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0)
                continue;
            uint8_t buffer[512];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    // Blocks on events until `count` bytes wait in the port, or a few seconds passed.
    void awaitWaiting(int count) {
        auto deadline = SteadyClock::now() + std::chrono::seconds(3);
        while (port.waitingCount() < count && SteadyClock::now() < deadline)
            pump.waitForEvents(50);
    }

    int master = -1;
    std::string device;
    QtEventPump pump;
    QtSerialPort port{[this](int) { return device; }};
};

TEST_F(QtSerialPortTest, EveryByteValueReachesTheInterfaceUnchanged) {
    ASSERT_TRUE(port.isOpen());
    for (uint8_t b : AllByteValues())
        port.writeByte(b);
    EXPECT_EQ(receivedByInterface(256), AllByteValues());
}

TEST_F(QtSerialPortTest, EveryByteValueFromTheInterfaceIsReadUnchanged) {
    ASSERT_TRUE(port.isOpen());
    // Twice over, so that flow-control, line-end and signal characters also follow each other.
    Bytes sent = AllByteValues();
    Bytes again = AllByteValues();
    sent.insert(sent.end(), again.rbegin(), again.rend());
    sendFromInterface(sent);
    awaitWaiting(static_cast<int>(sent.size()));
    ASSERT_EQ(port.waitingCount(), static_cast<int>(sent.size()));
    Bytes read;
    while (port.waitingCount() > 0)
        read.push_back(port.readByte());
    EXPECT_EQ(read, sent);
}

TEST_F(QtSerialPortTest, DiscardThrowsAwayWhatWaitsAlreadyCounted) {
    ASSERT_TRUE(port.isOpen());
    sendFromInterface({0x5A, 0x5A, 0x5A});
    awaitWaiting(3);
    ASSERT_EQ(port.waitingCount(), 3);
    port.discardInput();
    EXPECT_EQ(port.waitingCount(), 0);
    sendFromInterface({0x03});
    awaitWaiting(1);
    EXPECT_EQ(port.readByte(), 0x03);
}

// A device that keeps sending faster than it is read (garbage, endless polls) fills a bounded
// buffer and then the operating system's; the program's memory does not grow with it.
TEST_F(QtSerialPortTest, WhatWaitsUnreadIsBounded) {
    ASSERT_TRUE(port.isOpen());
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const Bytes chunk(200, 0x5A);
    size_t sent = 0;
    for (int round = 0; round < 500; ++round) {
        ssize_t n = write(master, chunk.data(), chunk.size());
        if (n > 0)
            sent += static_cast<size_t>(n);
        pump.waitForEvents(1);
    }
    ASSERT_GT(sent, 8192u) << "the line took too little to tell";
    EXPECT_LE(port.waitingCount(), 4096);
    // What waits is read as it came, and the line goes on after it.
    int read = 0;
    while (port.waitingCount() > 0 && read < 100000) {
        EXPECT_EQ(port.readByte(), 0x5A);
        ++read;
    }
    EXPECT_GT(read, 0);
}

// The far end hangs up while the port is open and idle (an adapter pulled out between commands):
// the tty then reads as end of file on every pass, and QSerialPort would report it for ever. The
// port lets the device go on the next pass of the event loop, and every call after says so.
TEST_F(QtSerialPortTest, HangUpWhileIdleClosesThePort) {
    ASSERT_TRUE(port.isOpen());
    // A second holder of the device keeps its number from going to a pty that another test opens
    // meanwhile, so the fresh open below meets this device's absence and nobody else's line.
    struct Holder {
        int fd;
        ~Holder() {
            if (fd >= 0)
                close(fd);
        }
    } holder{::open(device.c_str(), O_RDWR | O_NOCTTY)};
    ASSERT_GE(holder.fd, 0);
    close(master);
    master = -1;
    for (int pass = 0; pass < 5 && port.isOpen(); ++pass)
        pump.waitForEvents(50);
    EXPECT_FALSE(port.isOpen());
    for (int pass = 0; pass < 5; ++pass)
        pump.waitForEvents(10);
    try {
        port.waitingCount();
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), errnum::DeviceLost) << e.what();
    }
    // An opening afresh meets the missing device, not the dead one.
    try {
        port.open();
        FAIL() << "opened a vanished device";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), errnum::DeviceNotFound) << e.what();
    }
}

// The far end hangs up between the bytes of an exchange: the wait for the reply ends with the loss.
TEST_F(QtSerialPortTest, HangUpDuringAnExchangeEndsTheWait) {
    port.writeByte(0x04);
    ASSERT_EQ(receivedByInterface(1), Bytes{0x04});
    close(master);
    master = -1;
    int code = 0;
    auto deadline = SteadyClock::now() + std::chrono::seconds(3);
    while (code == 0 && SteadyClock::now() < deadline) {
        try {
            if (port.waitingCount() == 0)
                pump.waitForEvents(100);
        } catch (const RunError& e) {
            code = e.number();
        }
    }
    EXPECT_EQ(code, errnum::DeviceLost);
    EXPECT_FALSE(port.isOpen());
}

// A port whose device is lines:PATH: one byte on the socket at PATH for each setting of the
// modem lines, bit 0 DTR and bit 1 RTS, and nothing else either way.
TEST(QtSerialPortLines, EachSettingOfTheLinesIsOneByteOnTheSocket) {
    QtApp();
    char dir[] = "/tmp/domira-lines-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/cm17a";
    const std::string device = std::string(QtSerialPort::LinesPrefix) + path;
    QtSerialPort port([&device](int) { return device; });
    port.setSettings("9600,N,8,1");
    // Nothing listens yet: no such device.
    try {
        port.open();
        FAIL() << "opened with nobody listening";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), errnum::DeviceNotFound);
    }

    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    port.open();
    const int peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(port.isOpen());
    for (auto [dtr, rts] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}})
        port.setModemLines(dtr, rts);
    Bytes got(4);
    size_t have = 0;
    while (have < got.size()) {
        ssize_t n = ::read(peer, got.data() + have, got.size() - have);
        ASSERT_GT(n, 0);
        have += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, (Bytes{3, 2, 1, 0}));
    EXPECT_EQ(port.waitingCount(), 0);
    EXPECT_THROW(port.writeByte(0x55), RunError);

    // The far end gone: the next setting is the device lost, and the port is closed.
    ::close(peer);
    ::close(server);
    int number = 0;
    for (int i = 0; i < 100 && number == 0; ++i) {
        try {
            port.setModemLines(true, true);
        } catch (const RunError& e) {
            number = e.number();
        }
    }
    EXPECT_EQ(number, errnum::DeviceLost);
    EXPECT_FALSE(port.isOpen());
    ::unlink(path.c_str());
    ::rmdir(dir);
}

} // namespace
} // namespace domira
