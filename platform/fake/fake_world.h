#pragma once

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/process.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace domira::fake {

// Thrown by endProcess so that a test can watch the process end, also from a nested wait.
struct ProcessEnded {
    int status;
};

class FakeWorld;

class FakeTimer : public Timer {
public:
    FakeTimer(FakeWorld& world, int id) : world_(world), id_(id) {}
    ~FakeTimer() override;
    void setPeriod(int ms) override;
    int period() const override { return period_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    bool running() const { return enabled_ && period_ > 0; }
    int id() const { return id_; }

private:
    friend class FakeWorld;
    FakeWorld& world_;
    int id_;
    int period_ = 0;
    bool enabled_ = true;
    int64_t due_ = 0;
};

// A virtual world for the portable logic: time moves only when code waits or the test advances
// it, timers fire on that time, and events a test scheduled run inside waits.
class FakeWorld : public TimerFactory, public EventPump, public Clock, public Process {
public:
    // Starts on 11 November 2026, 14:03:27.000 unless told otherwise.
    FakeWorld();

    // --- the test's handles ---
    int64_t nowMs() const { return now_; }
    void setNow(const LocalDateTime& at);
    // The time of day as ms since 1970, its local time taken for UTC; setting it steps the clock
    // as setNow does.
    int64_t wallMs() const { return epochMs_ + now_; }
    void setWallMs(int64_t ms) { epochMs_ = ms - now_; }
    // Moves time forward by ms, firing timers and scheduled events on the way (in time order).
    void advance(int64_t ms);
    // Runs fn inside the next event dispatch at time now + afterMs.
    void schedule(int64_t afterMs, std::function<void()> fn);
    void post(std::function<void()> fn) override { schedule(0, std::move(fn)); }
    // Fires the timer's tick directly, regardless of its period.
    void fire(Timer& timer);
    const std::vector<std::string>& clockSettings() const { return clockSettings_; }
    // The next setTimeOfDay fails with this error number (0: succeeds).
    void failClockSetting(int number, std::string description = "Access denied") {
        clockError_ = number;
        clockErrorText_ = std::move(description);
    }
    int waits() const { return waits_; }
    // How many timers tick at all: each one costs a wake-up in the real program.
    int runningTimers() const {
        int n = 0;
        for (const auto& [id, timer] : timers_)
            n += timer->running();
        return n;
    }

    // --- TimerFactory ---
    std::unique_ptr<Timer> createTimer() override;
    // --- EventPump ---
    void processEvents() override;
    void waitForEvents(int maxMs) override;
    // --- Clock ---
    LocalDateTime now() override;
    int64_t monotonicMs() override { return now_; }
    void sleepMs(int ms) override { now_ += ms; }
    void setTimeOfDay(int hours, int minutes, int seconds) override;
    // --- Process ---
    [[noreturn]] void endProcess(int status) override { throw ProcessEnded{status}; }

private:
    friend class FakeTimer;
    struct Scheduled {
        int64_t at;
        uint64_t seq;
        std::function<void()> fn;
    };
    // Earliest due time of a timer or scheduled event, or -1.
    int64_t nextDue() const;
    // Runs everything due at or before now_; returns whether anything ran.
    bool runDue();

    int64_t epochMs_ = 0; // local time of nowMs() == 0, in ms since 1970 (as if UTC)
    int64_t now_ = 0;
    uint64_t seq_ = 0;
    int nextTimerId_ = 1;
    int waits_ = 0;
    std::map<int, FakeTimer*> timers_;
    std::vector<Scheduled> scheduled_;
    std::vector<std::string> clockSettings_;
    int clockError_ = 0;
    std::string clockErrorText_;
};

} // namespace domira::fake
