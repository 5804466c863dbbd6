#include "tools/x10sim/cm17a_sim.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tools/x10sim/console.h"
#include "tools/x10sim/rf_codes.h"
#include "tools/x10sim/usb_socket.h"

namespace domira::x10sim {

namespace {

constexpr int kDtr = 1, kRts = 2, kStandby = kDtr | kRts;
constexpr int kFrameBits = 40;

} // namespace

void Cm17aLines::set(std::uint8_t lines) {
    const int now = lines & kStandby;
    const int before = last_;
    last_ = now;
    if (now == 0) {
        if (count_ > 0 && onFault)
            onFault("reset after " + std::to_string(count_) + " bits");
        bits_ = 0;
        count_ = 0;
        return;
    }
    if (now == kStandby || before == now)
        return;
    // A bit starts from standby only.
    if (before != kStandby) {
        if (onFault)
            onFault("lines went from " + std::to_string(before) + " to " + std::to_string(now) +
                    " without standby between");
        bits_ = 0;
        count_ = 0;
        return;
    }
    bit(now == kRts);
}

void Cm17aLines::bit(bool one) {
    bits_ = (bits_ << 1) | (one ? 1u : 0u);
    if (++count_ < kFrameBits)
        return;
    Frame frame;
    for (int i = 4; i >= 0; --i)
        frame.push_back(static_cast<std::uint8_t>(bits_ >> (8 * i)));
    bits_ = 0;
    count_ = 0;
    std::string problem;
    if (frame[0] != 0xD5 || frame[1] != 0xAA)
        problem = "no D5 AA header";
    else if (frame[4] != 0xAD)
        problem = "no AD footer";
    if (onFrame)
        onFrame(frame, problem);
}

std::optional<std::string> describeRfCode(std::uint8_t houseByte, std::uint8_t functionByte) {
    // On the air each code byte is followed by its complement; the CM17A adds them itself.
    auto command = rf::standardOf({houseByte, static_cast<std::uint8_t>(~houseByte), functionByte,
                                   static_cast<std::uint8_t>(~functionByte)});
    if (!command)
        return std::nullopt;
    return rf::standardText(*command);
}

Cm17aSimulator::Cm17aSimulator(std::string path, EventLog& log)
    : path_(std::move(path)), log_(log), listen_(listenAt(path_, 4)) {}

Cm17aSimulator::~Cm17aSimulator() {
    for (const Peer& p : peers_)
        if (p.fd >= 0)
            ::close(p.fd);
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(path_.c_str());
    }
}

std::vector<int> Cm17aSimulator::peerFds() const {
    std::vector<int> fds;
    for (const Peer& p : peers_)
        fds.push_back(p.fd);
    return fds;
}

Cm17aSimulator::Peer& Cm17aSimulator::addPeer(int fd) {
    peers_.push_back(Peer{fd, {}});
    Peer& p = peers_.back();
    p.lines.onFrame = [this](const Cm17aLines::Frame& f, const std::string& problem) {
        log_.line("rx " + hexBytes(f));
        if (!problem.empty()) {
            log_.line("note " + problem + ", not sent");
            return;
        }
        auto words = describeRfCode(f[2], f[3]);
        log_.line(words ? "rf sent " + *words : "note not a standard RF command, not sent");
    };
    p.lines.onFault = [this](const std::string& problem) { log_.line("note " + problem); };
    return p;
}

void Cm17aSimulator::accept() {
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        addPeer(fd);
}

void Cm17aSimulator::readFrom(int fd) {
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        if (peers_[i].fd != fd)
            continue;
        std::uint8_t buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            ::close(fd);
            peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
        fromHost(i, Bytes(buf, buf + n));
        return;
    }
}

void Cm17aSimulator::fromHost(std::size_t peer, const Bytes& bytes) {
    while (peers_.size() <= peer)
        addPeer(-1);
    for (std::uint8_t b : bytes)
        peers_[peer].lines.set(b);
}

void Cm17aSimulator::commandLine(const std::string& line) {
    answerLine(log_, line, [this](const Words& words, std::string&) {
        if (words[0] != "quit")
            return false;
        quit_ = true;
        return true;
    });
}

} // namespace domira::x10sim
