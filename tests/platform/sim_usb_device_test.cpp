// The simulated USB device against x10sim's CM15A: frames both ways, and the adapter pulled and
// plugged in again while the device is open.
#include "platform/qt/usb/qt_usb_device.h"
#include "platform/run_error.h"
#include "tests/tools/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace domira {
namespace {

using Bytes = std::vector<uint8_t>;

// Built on the first call. argc and argv are static because QCoreApplication keeps referring to
// them for as long as it lives.
QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_sim_usb_device";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop (blocking between events) until `done` or five seconds.
bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock: one that already holds returns true with no event
    // processed, and one met during the last pass still counts even past 5000 ms.
    while (!done()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class SimUsbDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        // The process id keeps test processes running side by side from using the same link.
        path = "/tmp/domira-usb-test-" + std::to_string(::getpid()) + ".usb";
        sim = std::make_unique<testing::SimProcess>(
            X10SIM_PATH, std::vector<std::string>{"--interface", "cm15a", "--link", path});
        where = "sim:" + path;
        device.setModel(0x0BC7, 0x0001);
        device.trace = [this](const std::string& line) { traced.push_back(line); };
        device.onBytesArrived = [this] { ++arrivals; };
        device.onUnplugged = [this] { ++unplugs; };
        device.onReplugged = [this] { ++replugs; };
    }
    // The time-out is not reported here: a frame that never comes shows up only in the caller's
    // comparison with the expected bytes.
    Bytes nextFrame() {
        Bytes f;
        RunUntil([&] { return device.takeFrame(f); });
        return f;
    }

    std::string path;
    std::unique_ptr<testing::SimProcess> sim;
    std::string where;
    // The lambda reads where each time it is called, so a test points the device elsewhere by
    // assigning where before open().
    QtUsbDevice device{[this] { return UsbChoice{where, {}}; }};
    std::vector<std::string> traced;
    int arrivals = 0, unplugs = 0, replugs = 0;
};

TEST_F(SimUsbDeviceTest, FramesBothWaysAndATraceOfEach) {
    device.open();
    EXPECT_EQ(nextFrame(), (Bytes{0xA5})); // the CM15A wants its clock
    device.send({0x04, 0x66});
    EXPECT_EQ(nextFrame(), (Bytes{0x55}));
    EXPECT_TRUE(sim->waitPrefix("rx 04 66"));
    // The whole list is compared, so an extra or missing trace line fails as much as a wrong order
    // does.
    EXPECT_EQ(traced, (std::vector<std::string>{"opened", "in A5", "out 04 66", "in 55"}));
    // A frame of the largest size passes whole, and so does one behind it.
    std::string raw = "raw";
    // Sixty-four times " 5D" makes one command of 64 bytes. The 55 sent right behind it must come
    // out as a frame of its own, not joined to the first.
    for (int i = 0; i < 64; ++i)
        raw += " 5D";
    sim->command(raw);
    sim->command("raw 55");
    EXPECT_EQ(nextFrame(), Bytes(64, 0x5D));
    EXPECT_EQ(nextFrame(), (Bytes{0x55}));
    // An empty frame is refused, and so is one of 65 bytes, one more than the longest received
    // above.
    EXPECT_THROW(device.send({}), RunError);
    EXPECT_THROW(device.send(Bytes(65, 0)), RunError);
}

TEST_F(SimUsbDeviceTest, PulledThenPluggedInAgain) {
    device.open();
    EXPECT_EQ(nextFrame(), (Bytes{0xA5}));
    sim->command("unplug");
    // The pull is reported through the event loop, so the test waits for the counter before it
    // looks at isOpen().
    ASSERT_TRUE(RunUntil([&] { return unplugs == 1; }));
    EXPECT_FALSE(device.isOpen());
    EXPECT_THROW(device.send({0x04, 0x66}), RunError);
    sim->command("replug");
    ASSERT_TRUE(RunUntil([&] { return replugs == 1; }));
    // The test never calls open() a second time: the device has reopened by itself when
    // onReplugged runs, and the A5 comes anew.
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(nextFrame(), (Bytes{0xA5}));
    device.send({0x06, 0x62});
    EXPECT_EQ(nextFrame(), (Bytes{0x55}));
    EXPECT_EQ(unplugs, 1);
}

// A broken frame from the device (a length byte alone, a length no frame has) costs nothing
// but itself: the next frame passes, with no unplug and no reconnect.
TEST_F(SimUsbDeviceTest, ABrokenFrameIsGivenUpAtTheNextGoodOne) {
    device.open();
    EXPECT_EQ(nextFrame(), (Bytes{0xA5}));
    for (const char* broken : {"rawbytes 05", "rawbytes 03 5D", "rawbytes 00", "rawbytes 41"}) {
        SCOPED_TRACE(broken);
        sim->command(broken);
        // Read on its own, as it came.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        device.send({0x04, 0x66});
        EXPECT_EQ(nextFrame(), (Bytes{0x55}));
    }
    EXPECT_EQ(unplugs, 0);
    EXPECT_TRUE(device.isOpen());
}

TEST_F(SimUsbDeviceTest, NobodyThereIsAPortProblemAndAClosedDeviceStaysClosed) {
    where = "sim:/nonexistent/usb";
    EXPECT_THROW(device.open(), RunError);
    // A failed open() followed by close() must leave the device fit to be opened once where names
    // the real link.
    device.close();
    where = "sim:" + path;
    device.open();
    EXPECT_EQ(nextFrame(), (Bytes{0xA5}));
    device.close();
    sim->command("unplug");
    sim->command("replug");
    // Gives a stray unplug report the chance to be delivered before the counter is checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(unplugs, 0); // closing it was ours, not an unplug
    EXPECT_FALSE(device.isOpen());
}

} // namespace
} // namespace domira
