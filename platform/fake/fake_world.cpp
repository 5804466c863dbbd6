#include "platform/fake/fake_world.h"

#include "platform/run_error.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace domira::fake {

namespace {

int64_t LocalToMs(const LocalDateTime& t) {
    using namespace std::chrono;
    auto days = sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} /
                         day{static_cast<unsigned>(t.day)}};
    return duration_cast<milliseconds>(days.time_since_epoch()).count() +
           ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

LocalDateTime MsToLocal(int64_t ms) {
    using namespace std::chrono;
    auto tp = sys_time<milliseconds>{milliseconds{ms}};
    auto days = floor<std::chrono::days>(tp);
    year_month_day ymd{days};
    hh_mm_ss hms{tp - days};
    LocalDateTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(hms.hours().count());
    t.minute = static_cast<int>(hms.minutes().count());
    t.second = static_cast<int>(hms.seconds().count());
    t.millisecond = static_cast<int>(hms.subseconds().count());
    t.weekday = static_cast<int>(weekday{days}.c_encoding()) + 1;
    t.yearDay = static_cast<int>((days - sys_days{ymd.year() / January / 1}).count());
    return t;
}

} // namespace

FakeTimer::~FakeTimer() {
    world_.timers_.erase(id_);
}

void FakeTimer::setPeriod(int ms) {
    period_ = ms < 0 ? 0 : ms;
    due_ = world_.now_ + period_;
}

void FakeTimer::setEnabled(bool on) {
    if (on && !enabled_)
        due_ = world_.now_ + period_;
    enabled_ = on;
}

FakeWorld::FakeWorld() {
    LocalDateTime start;
    start.year = 2026;
    start.month = 11;
    start.day = 11;
    start.hour = 14;
    start.minute = 3;
    start.second = 27;
    setNow(start);
}

void FakeWorld::setNow(const LocalDateTime& at) {
    epochMs_ = LocalToMs(at) - now_;
}

LocalDateTime FakeWorld::now() {
    return MsToLocal(epochMs_ + now_);
}

void FakeWorld::setTimeOfDay(int hours, int minutes, int seconds) {
    if (clockError_ != 0) {
        int n = clockError_;
        clockError_ = 0;
        throw RunError(n, clockErrorText_);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    clockSettings_.push_back(text);
    LocalDateTime t = now();
    t.hour = hours;
    t.minute = minutes;
    t.second = seconds;
    epochMs_ += LocalToMs(t) - (epochMs_ + now_);
}

std::unique_ptr<Timer> FakeWorld::createTimer() {
    auto timer = std::make_unique<FakeTimer>(*this, nextTimerId_++);
    timers_[timer->id()] = timer.get();
    return timer;
}

void FakeWorld::schedule(int64_t afterMs, std::function<void()> fn) {
    scheduled_.push_back({now_ + std::max<int64_t>(afterMs, 0), seq_++, std::move(fn)});
}

void FakeWorld::fire(Timer& timer) {
    if (timer.onTick)
        timer.onTick();
}

int64_t FakeWorld::nextDue() const {
    int64_t best = -1;
    for (const auto& [id, t] : timers_)
        if (t->running() && (best < 0 || t->due_ < best))
            best = t->due_;
    for (const auto& s : scheduled_)
        if (best < 0 || s.at < best)
            best = s.at;
    return best;
}

bool FakeWorld::runDue() {
    bool ran = false;
    // Scheduled events first, oldest first; each may schedule or wait again (nesting).
    for (;;) {
        auto it = std::min_element(scheduled_.begin(), scheduled_.end(), [](auto& a, auto& b) {
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        if (it == scheduled_.end() || it->at > now_)
            break;
        auto fn = std::move(it->fn);
        scheduled_.erase(it);
        ran = true;
        fn();
    }
    // Then every timer that is due, once each; a timer's next tick is set before it runs so that
    // a nested wait sees the following one.
    std::vector<int> due;
    for (const auto& [id, t] : timers_)
        if (t->running() && t->due_ <= now_)
            due.push_back(id);
    for (int id : due) {
        auto found = timers_.find(id);
        if (found == timers_.end() || !found->second->running() || found->second->due_ > now_)
            continue;
        FakeTimer* t = found->second;
        t->due_ = now_ + t->period_;
        ran = true;
        if (t->onTick)
            t->onTick();
    }
    return ran;
}

void FakeWorld::processEvents() {
    runDue();
}

void FakeWorld::waitForEvents(int maxMs) {
    ++waits_;
    if (runDue())
        return;
    int64_t limit = now_ + std::max(maxMs, 0);
    int64_t next = nextDue();
    if (next >= 0 && next <= limit) {
        now_ = std::max(now_, next);
        runDue();
        return;
    }
    now_ = limit;
}

void FakeWorld::advance(int64_t ms) {
    int64_t target = now_ + ms;
    for (;;) {
        int64_t next = nextDue();
        if (next < 0 || next > target)
            break;
        now_ = std::max(now_, next);
        runDue();
    }
    now_ = std::max(now_, target); // a nested wait may have gone further
}

} // namespace domira::fake
