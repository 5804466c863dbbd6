// The libusb back end itself on an emulated CM15A (tests/e2e/usb_emulation.py, started by
// libusb_test.sh's "device" scenario, which names its control FIFO and log in the environment).
#include "platform/qt/usb/libusb_device.h"
#include "platform/run_error.h"
#include "tests/support/qt_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_libusb_device";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The emulation answers within moments; twenty seconds is for a loaded machine.
bool RunUntil(const std::function<bool()>& done) {
    return test::WaitUntil(done, 20000);
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

int LogLines(const std::string& text) {
    std::ifstream log(Env("USB_EMULATION_LOG"));
    int n = 0;
    for (std::string line; std::getline(log, line);)
        n += line == text;
    return n;
}

// The emulation does `command` before this returns (its log says "did COMMAND").
void Tell(const std::string& command) {
    int before = LogLines("did " + command);
    std::ofstream(Env("USB_EMULATION_CONTROL")) << command << '\n';
    ASSERT_TRUE(RunUntil([&] { return LogLines("did " + command) > before; })) << command;
}

class LibusbDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        if (Env("USB_EMULATION_CONTROL").empty())
            GTEST_SKIP() << "needs the USB emulation: run through ctest (libusb_device)";
        device.setModel(0x0BC7, 0x0001);
        device.onBytesArrived = [this] {
            Bytes f;
            while (device.takeFrame(f)) {
                frames.push_back(f);
                arrivedInSend = arrivedInSend || sending;
            }
        };
        device.open();
    }
    void TearDown() override { device.close(); }

    void send(const Bytes& frame) {
        sending = true;
        device.send(frame);
        sending = false;
    }
    bool heard(const Bytes& frame) {
        return RunUntil([&] {
            for (const Bytes& f : frames)
                if (f == frame)
                    return true;
            return false;
        });
    }

    LibusbDevice device;
    std::vector<Bytes> frames;
    bool sending = false;
    bool arrivedInSend = false;
};

// The answer is ready before the OUT transfer that asked for it is done, so libusb completes it
// inside send's own wait: it is handed on only after send has returned.
TEST_F(LibusbDeviceTest, AnswerReadyDuringSendIsHandedOnAfterIt) {
    ASSERT_TRUE(heard({0xA5})); // the CM15A asks for its clock once it is open
    Tell("ackfirst on");
    send({0x04, 0x66});
    EXPECT_TRUE(heard({0x55}));
    EXPECT_FALSE(arrivedInSend);
    Tell("ackfirst off");
}

// A cancelled IN transfer the device never gives back is not sent again on the next opening.
TEST_F(LibusbDeviceTest, StuckCancelledTransferIsNotReused) {
    Tell("nodiscard on");
    device.close();
    Tell("nodiscard off");
    device.open();
    ASSERT_TRUE(device.isOpen());
    send({0x04, 0x66});
    EXPECT_TRUE(heard({0x55}));
    EXPECT_TRUE(device.isOpen());
}

// Pulled: the next send is the loss, whether or not the handle is released yet.
TEST_F(LibusbDeviceTest, SendOnPulledDeviceIsTheLoss) {
    bool unplugged = false;
    device.onUnplugged = [&] {
        unplugged = true;
        try {
            device.send({0x04, 0x66});
            ADD_FAILURE() << "a send on a pulled device went through";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), errnum::DeviceLost) << e.what();
        }
    };
    Tell("unplug");
    EXPECT_TRUE(RunUntil([&] { return unplugged; }));
    device.onUnplugged = nullptr;
    Tell("replug");
    EXPECT_TRUE(RunUntil([&] { return device.isOpen(); }));
}

} // namespace
} // namespace domira
