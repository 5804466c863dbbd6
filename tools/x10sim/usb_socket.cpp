#include "tools/x10sim/usb_socket.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace domira::x10sim {

UsbSocket::UsbSocket(std::string path) : path_(std::move(path)) {
    listen();
}

UsbSocket::~UsbSocket() {
    unplug();
}

int listenAt(const std::string& path, int backlog) {
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        throw std::runtime_error("the socket path is empty or too long: " + path);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    ::unlink(path.c_str()); // a socket left behind by a simulator that was killed
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, backlog) != 0) {
        int e = errno;
        ::close(fd);
        throw std::runtime_error(path + ": " + std::strerror(e));
    }
    return fd;
}

void UsbSocket::listen() {
    listen_ = listenAt(path_, 1);
}

bool UsbSocket::accept() {
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    if (peer_ >= 0) {
        ::close(fd); // one host at a time, as one USB port has one
        return false;
    }
    peer_ = fd;
    pending_.clear();
    return true;
}

void UsbSocket::closePeer() {
    if (peer_ >= 0)
        ::close(peer_);
    peer_ = -1;
    pending_.clear();
}

bool UsbSocket::readFrames(const std::function<void(const Bytes&)>& frame) {
    std::uint8_t buf[512];
    ssize_t n = ::read(peer_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (n <= 0) {
        closePeer();
        return false;
    }
    pending_.insert(pending_.end(), buf, buf + n);
    while (!pending_.empty()) {
        std::size_t length = pending_[0];
        if (length < 1 || length > MaxFrame) {
            closePeer();
            return false;
        }
        if (pending_.size() < length + 1)
            break;
        Bytes one(pending_.begin() + 1, pending_.begin() + 1 + static_cast<long>(length));
        pending_.erase(pending_.begin(), pending_.begin() + 1 + static_cast<long>(length));
        frame(one);
        if (peer_ < 0)
            return false; // unplugged by what the frame did
    }
    return true;
}

void UsbSocket::send(const Bytes& frame) {
    if (peer_ < 0 || frame.empty() || frame.size() > MaxFrame)
        return;
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(frame.size()));
    out.insert(out.end(), frame.begin(), frame.end());
    // Frames are a few bytes and the peer reads them; a full socket buffer would mean it hangs.
    if (::send(peer_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
        closePeer();
}

void UsbSocket::sendUnframed(const Bytes& bytes) {
    if (peer_ < 0 || bytes.empty())
        return;
    if (::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size()))
        closePeer();
}

void UsbSocket::unplug() {
    closePeer();
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(path_.c_str());
    }
    listen_ = -1;
}

void UsbSocket::replug() {
    if (listen_ < 0)
        listen();
}

} // namespace domira::x10sim
