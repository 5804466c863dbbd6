// x10sim: an X10 interface (CM11A, CP10A, CP290) on a pseudo-terminal, as the peer of Domira.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/x10sim/cm17a_sim.h"
#include "tools/x10sim/options.h"
#include "tools/x10sim/pty_device.h"
#include "tools/x10sim/simulator.h"
#include "tools/x10sim/usb_simulator.h"

namespace domira::x10sim {
namespace {

void ignoreSignal(int) {}

// SIGINT and SIGTERM stay blocked except inside ppoll(), so that their arrival shows as EINTR
// there and nowhere else; no flag is needed.
sigset_t blockStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = ignoreSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, &old);
    sigdelset(&old, SIGINT);
    sigdelset(&old, SIGTERM);
    return old;
}

std::optional<timespec> timeUntil(std::optional<SteadyClock::time_point> deadline) {
    if (!deadline)
        return std::nullopt;
    auto left = std::max(SteadyClock::duration::zero(), *deadline - SteadyClock::now());
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// Reads what stdin has and hands each whole line to the simulator; returns false at its end.
template <class AnySimulator> bool readCommands(AnySimulator& sim, std::string& pending) {
    char buf[1024];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        sim.commandLine(line);
        if (sim.quitRequested())
            return true;
    }
    return true;
}

// Reads what Domira wrote; returns false when the master fails for good.
bool readPort(Simulator& sim, int fd) {
    std::uint8_t buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
        sim.fromDomira(Bytes(buf, buf + n));
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

int run(Simulator& sim, int masterFd, const sigset_t& waitMask) {
    bool stdinOpen = true;
    std::string pending;
    while (!sim.quitRequested()) {
        pollfd fds[2] = {
            {masterFd, static_cast<short>(POLLIN | (sim.wantsWrite() ? POLLOUT : 0)), 0},
            {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        auto timeout = timeUntil(sim.nextDeadline());
        int r = ::ppoll(fds, 2, timeout ? &*timeout : nullptr, &waitMask);
        if (r < 0 && errno == EINTR)
            return 0; // SIGINT or SIGTERM
        if (r < 0)
            throw std::runtime_error("poll failed");
        if (fds[0].revents & POLLOUT)
            sim.flushWrites();
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !readPort(sim, masterFd))
            throw std::runtime_error("the pseudo-terminal failed");
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            stdinOpen = (fds[1].revents & POLLNVAL) == 0 && readCommands(sim, pending);
        sim.runTimers();
    }
    return 0;
}

// The USB models: the listening socket, the one connection, stdin.
int runUsb(UsbSimulator& sim, UsbSocket& socket, const sigset_t& waitMask) {
    bool stdinOpen = true;
    std::string pending;
    while (!sim.quitRequested()) {
        pollfd fds[3] = {{socket.connected() ? -1 : socket.listenFd(), POLLIN, 0},
                         {socket.peerFd(), POLLIN, 0},
                         {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        int r = ::ppoll(fds, 3, nullptr, &waitMask);
        if (r < 0 && errno == EINTR)
            return 0;
        if (r < 0)
            throw std::runtime_error("poll failed");
        if ((fds[0].revents & POLLIN) && socket.accept())
            sim.connected();
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !socket.readFrames([&](const Bytes& f) { sim.frameFromDomira(f); }))
            StdoutLog().line("note the host closed the connection");
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            stdinOpen = (fds[2].revents & POLLNVAL) == 0 && readCommands(sim, pending);
    }
    return 0;
}

int mainUsb(const Options& options) {
    std::string path =
        options.link.empty() ? "/tmp/x10sim-" + std::to_string(::getpid()) + ".usb" : options.link;
    UsbSocket socket(path);
    StdoutLog log;
    log.line(socket.path());
    sigset_t waitMask = blockStopSignals();
    UsbSimulator sim(options, socket, log);
    return runUsb(sim, socket, waitMask);
}

// The CM17A: the listening socket, its hosts, stdin.
int mainLines(const Options& options) {
    std::string path = options.link.empty() ? "/tmp/x10sim-" + std::to_string(::getpid()) + ".lines"
                                            : options.link;
    StdoutLog log;
    Cm17aSimulator sim(path, log);
    log.line(sim.path());
    sigset_t waitMask = blockStopSignals();
    bool stdinOpen = true;
    std::string pending;
    while (!sim.quitRequested()) {
        std::vector<pollfd> fds = {{sim.listenFd(), POLLIN, 0},
                                   {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        for (int fd : sim.peerFds())
            fds.push_back({fd, POLLIN, 0});
        int r = ::ppoll(fds.data(), fds.size(), nullptr, &waitMask);
        if (r < 0 && errno == EINTR)
            return 0;
        if (r < 0)
            throw std::runtime_error("poll failed");
        if (fds[0].revents & POLLIN)
            sim.accept();
        for (std::size_t i = 2; i < fds.size(); ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                sim.readFrom(fds[i].fd);
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            stdinOpen = (fds[1].revents & POLLNVAL) == 0 && readCommands(sim, pending);
    }
    return 0;
}

int main(int argc, char** argv) {
    Options options;
    if (std::string error = parseOptions(argc, argv, options); !error.empty()) {
        std::cerr << "x10sim: " << error << "\n";
        return 2;
    }
    if (options.help || options.version) {
        std::cout << (options.help ? helpText() : versionText());
        return 0;
    }
    try {
        if (isUsb(options.model))
            return mainUsb(options);
        if (isLinesOnly(options.model))
            return mainLines(options);
        PtyDevice pty;
        std::unique_ptr<DeviceLink> link;
        if (!options.link.empty())
            link = std::make_unique<DeviceLink>(options.link, pty.slavePath());
        StdoutLog log;
        log.line(pty.slavePath());
        sigset_t waitMask = blockStopSignals();
        Simulator sim(options, pty.masterFd(), log);
        int rc = run(sim, pty.masterFd(), waitMask);
        sim.flushWrites();
        return rc;
    } catch (const std::exception& e) {
        std::cerr << "x10sim: " << e.what() << "\n";
        return 1;
    }
}

} // namespace
} // namespace domira::x10sim

int main(int argc, char** argv) {
    return domira::x10sim::main(argc, argv);
}
