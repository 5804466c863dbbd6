#pragma once

#include "platform/fake/fake_world.h"
#include "platform/wall_alarm.h"

#include <climits>
#include <memory>

namespace domira::fake {

// The alarm on the virtual world's time of day. Its own handles step the clock and let the PC
// sleep, as the kernel would tell them.
class FakeWallAlarm : public WallAlarm {
public:
    explicit FakeWallAlarm(FakeWorld& world) : world_(world), timer_(world.createTimer()) {
        timer_->onTick = [this] { check(); };
    }
    int64_t wallMs() override { return world_.wallMs(); }
    void armAt(int64_t atMs) override {
        armed_ = true;
        atMs_ = atMs;
        ++armings_;
        wait();
    }
    void disarm() override {
        armed_ = false;
        timer_->setPeriod(0);
    }

    // --- the test's handles ---
    bool armed() const { return armed_; }
    int64_t armedAt() const { return atMs_; }
    int armings() const { return armings_; }
    // The time of day set to ms: told as the kernel tells it.
    void stepClock(int64_t ms) {
        world_.setWallMs(ms);
        if (onClockSet)
            onClockSet();
        check();
    }
    // The PC slept for ms: the time of day moved on, the timers did not.
    void sleep(int64_t ms) {
        world_.setWallMs(world_.wallMs() + ms);
        check();
    }

private:
    void wait() {
        const int64_t left = atMs_ - world_.wallMs();
        timer_->setPeriod(left <= 0 ? 1 : left > INT_MAX ? INT_MAX : static_cast<int>(left));
    }
    void check() {
        if (!armed_) {
            timer_->setPeriod(0);
            return;
        }
        if (world_.wallMs() < atMs_) {
            wait();
            return;
        }
        armed_ = false;
        timer_->setPeriod(0);
        if (onDue)
            onDue();
    }

    FakeWorld& world_;
    std::unique_ptr<Timer> timer_;
    bool armed_ = false;
    int64_t atMs_ = 0;
    int armings_ = 0;
};

} // namespace domira::fake
