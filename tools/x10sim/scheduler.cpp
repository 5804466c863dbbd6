#include "tools/x10sim/scheduler.h"

#include <algorithm>

namespace domira::x10sim {

Scheduler::Id Scheduler::after(SteadyClock::duration delay, std::function<void()> action) {
    Id id = nextId_++;
    entries_.push_back({SteadyClock::now() + delay, id, std::move(action)});
    return id;
}

void Scheduler::cancel(Id id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

std::optional<SteadyClock::time_point> Scheduler::nextDeadline() const {
    if (entries_.empty())
        return std::nullopt;
    return std::min_element(entries_.begin(), entries_.end(),
                            [](const Entry& a, const Entry& b) { return a.due < b.due; })
        ->due;
}

void Scheduler::runDue(SteadyClock::time_point now) {
    for (;;) {
        auto it =
            std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due < b.due || (a.due == b.due && a.id < b.id);
            });
        if (it == entries_.end() || it->due > now)
            return;
        auto action = std::move(it->action);
        entries_.erase(it);
        action();
    }
}

} // namespace domira::x10sim
