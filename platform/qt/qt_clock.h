#pragma once

#include "platform/clock.h"

namespace domira {

// Local time from the operating system; the PC clock is set through systemd's timedated on the
// system bus (polkit asks the user), never directly.
class QtClock : public Clock {
public:
    LocalDateTime now() override;
    int64_t monotonicMs() override;
    void sleepMs(int ms) override;
    void setTimeOfDay(int hours, int minutes, int seconds) override;
};

} // namespace domira
