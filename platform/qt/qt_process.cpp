/*
 * Ends the process at once and turns termination signals into event loop calls. OnSignal() only
 * writes a byte to a socket pair, as little else is allowed in a signal handler; the notifier
 * reads it and runs the handler.
 */
#include "platform/qt/qt_process.h"
#include "platform/qt/service_manager.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace domira {

void QtProcess::endProcess(int status) {
    TellServiceManager("STOPPING=1");
    // _exit() flushes no stdio buffers, so it is done here, before beforeEnd, which can then send
    // out what the flush brought.
    std::fflush(nullptr);
    if (beforeEnd)
        beforeEnd();
    // Ends at once, also from inside a nested wait: no interrupted operation resumes.
    _exit(status);
}

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void InstallShutdownSignals(std::function<void()> handler) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [handler] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
        handler();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace domira
