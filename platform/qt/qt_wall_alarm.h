#pragma once

#include "platform/wall_alarm.h"

#include <memory>

class QSocketNotifier;

namespace domira {

// The alarm on a timer descriptor of the real-time clock: armed for an absolute moment, it
// fires after a suspend that passed the moment, and the kernel cancels it, which is how a set
// clock is told, whenever the time of day is set. Nothing wakes the program in between.
class QtWallAlarm : public WallAlarm {
public:
    QtWallAlarm();
    ~QtWallAlarm() override;
    int64_t wallMs() override;
    void armAt(int64_t atMs) override;
    void disarm() override;

private:
    void set(int64_t atMs);
    void readable();

    int fd_ = -1;
    bool armed_ = false;
    int64_t atMs_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace domira
