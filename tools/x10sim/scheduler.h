#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace domira::x10sim {

using SteadyClock = std::chrono::steady_clock;

// Timer deadlines for the one poll() loop: late replies, repeated polls, stale exchanges.
class Scheduler {
public:
    using Id = std::uint64_t;

    Id after(SteadyClock::duration delay, std::function<void()> action);
    void cancel(Id id);
    std::optional<SteadyClock::time_point> nextDeadline() const;
    // Runs every action due at `now`, in deadline order, first scheduled first on a tie.
    void runDue(SteadyClock::time_point now);

private:
    struct Entry {
        SteadyClock::time_point due;
        Id id;
        std::function<void()> action;
    };
    std::vector<Entry> entries_;
    Id nextId_ = 1;
};

} // namespace domira::x10sim
