// Faults of a real serial device: no permission to open it, and a device that does not exist.
#include "platform/qt/qt_serial_port.h"
#include "platform/run_error.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace domira {
namespace {

// Opens `device` through the Qt port in a child process running as `uid` (or as we are, when
// uid is -1) and returns what the open threw: number and text.
std::pair<int, std::string> OpenAs(const std::string& device, int uid) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {-1, "pipe"};
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (uid >= 0 && (setgid(uid) != 0 || setuid(uid) != 0))
            _exit(3);
        std::string report = "0 opened";
        try {
            QtSerialPort port([&device](int) { return device; });
            port.setPortNumber(1);
            port.setSettings("4800,N,8,1");
            port.open();
        } catch (const RunError& e) {
            report = std::to_string(e.number()) + " " + e.description();
        }
        ssize_t n = write(pipeFds[1], report.data(), report.size());
        _exit(n < 0 ? 4 : 0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return {-1, "child status " + std::to_string(status)};
    return {std::atoi(text.c_str()), text.substr(blank + 1)};
}

TEST(PortFaults, PermissionDeniedNamesTheDeviceAndTheDialoutGroup) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string terminal = ptsname(master);
    // The port takes a lock file named after the device's path before it opens it. A lock left
    // on /dev/pts/N by another program, alive or killed, would refuse the open as "in use"
    // first: a name of this test's own keeps the refusal the device's.
    test::TempFolder folder;
    ASSERT_EQ(chmod(folder.dir().c_str(), 0755), 0);
    std::string device = folder.file("ttyDenied");
    ASSERT_EQ(symlink(terminal.c_str(), device.c_str()), 0);
    // Nobody but root may open it; as root, the child gives up root to meet the refusal.
    ASSERT_EQ(chmod(terminal.c_str(), 0600), 0);
    int uid = geteuid() == 0 ? 65534 : -1;
    if (uid < 0) {
        ASSERT_EQ(chmod(terminal.c_str(), 0000), 0);
    }
    auto [number, text] = OpenAs(device, uid);
    close(master);
    EXPECT_EQ(number, errnum::PortAccessDenied) << text;
    EXPECT_NE(text.find(device), std::string::npos) << text;
    EXPECT_NE(text.find("dialout"), std::string::npos) << text;
}

TEST(PortFaults, AMissingDeviceNamesItsPath) {
    auto [number, text] = OpenAs("/dev/domira-no-such-device", -1);
    EXPECT_EQ(number, errnum::DeviceNotFound) << text;
    EXPECT_NE(text.find("/dev/domira-no-such-device"), std::string::npos) << text;
}

} // namespace
} // namespace domira
