#include "platform/qt/qt_wall_alarm.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace domira {

namespace {

// Disarmed, the descriptor still waits for this far moment, only so that a clock set cancels
// it and is told.
constexpr int64_t FarAwayMs = int64_t(1) << 52;

} // namespace

QtWallAlarm::QtWallAlarm() : fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readable(); });
    set(FarAwayMs);
}

QtWallAlarm::~QtWallAlarm() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t QtWallAlarm::wallMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void QtWallAlarm::armAt(int64_t atMs) {
    armed_ = true;
    atMs_ = atMs;
    set(atMs);
}

void QtWallAlarm::disarm() {
    armed_ = false;
    set(FarAwayMs);
}

void QtWallAlarm::set(int64_t atMs) {
    if (fd_ < 0)
        return;
    // A moment of 0 would disarm: a moment already past fires at once all the same.
    const int64_t ms = atMs > 1 ? atMs : 1;
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    spec.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
    timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void QtWallAlarm::readable() {
    uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        // The time of day was set: the alarm is armed again on the new clock first, so that a
        // handler that plans anew sees a descriptor that works.
        set(armed_ ? atMs_ : FarAwayMs);
        if (onClockSet)
            onClockSet();
        return;
    }
    if (n != sizeof expirations)
        return;
    if (!armed_) {
        set(FarAwayMs);
        return;
    }
    armed_ = false;
    set(FarAwayMs);
    if (onDue)
        onDue();
}

} // namespace domira
