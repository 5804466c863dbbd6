#include "tools/x10sim/pty_device.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace domira::x10sim {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string readLink(const std::string& path) {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    return n < 0 ? std::string() : std::string(buf.data(), static_cast<std::size_t>(n));
}

} // namespace

PtyDevice::PtyDevice() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        fail("grantpt/unlockpt");
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) {
        ::close(master_);
        fail("ptsname");
    }
    slavePath_ = name;
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        ::close(master_);
        fail("open " + slavePath_);
    }
    // Raw, so that the line discipline neither echoes nor changes a byte until Domira sets up
    // the port itself.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B4800);
    ::cfsetospeed(&t, B4800);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyDevice::~PtyDevice() {
    ::close(slave_);
    ::close(master_);
}

DeviceLink::DeviceLink(std::string path, const std::string& target)
    : path_(std::move(path)), target_(target) {
    if (::symlink(target_.c_str(), path_.c_str()) == 0)
        return;
    struct stat st {};
    if (errno != EEXIST || ::lstat(path_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        fail("cannot link " + path_ + " (an existing file that is not a symlink is kept)");
    // A link left behind by an earlier run.
    if (::unlink(path_.c_str()) != 0 || ::symlink(target_.c_str(), path_.c_str()) != 0)
        fail("cannot replace link " + path_);
}

DeviceLink::~DeviceLink() {
    // Only our own link: another simulator may have taken the name over since.
    if (readLink(path_) == target_)
        ::unlink(path_.c_str());
}

} // namespace domira::x10sim
