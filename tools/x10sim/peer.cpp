#include "tools/x10sim/peer.h"

#include <algorithm>

namespace domira::x10sim {

Peer::~Peer() {
    if (expiryTimer_ != 0)
        ctx_.scheduler.cancel(expiryTimer_);
}

void Peer::touch() {
    lastActivity_ = SteadyClock::now();
    if (expiryTimer_ == 0 && midExchange())
        expiryTimer_ = ctx_.scheduler.after(kExchangeTimeout, [this] { checkExpiry(); });
}

void Peer::checkExpiry() {
    expiryTimer_ = 0;
    if (!midExchange())
        return;
    auto now = SteadyClock::now();
    auto due = std::max(lastActivity_, ctx_.wire.lastAnswerAt()) + kExchangeTimeout;
    if (ctx_.wire.answerPending())
        due = std::max(due, now + kExchangeTimeout);
    if (now < due) {
        expiryTimer_ = ctx_.scheduler.after(due - now, [this] { checkExpiry(); });
        return;
    }
    expire();
    releaseDeferred();
}

void Peer::whenIdle(std::function<void()> action) {
    deferred_.push_back(std::move(action));
    releaseDeferred();
}

void Peer::releaseDeferred() {
    while (!deferred_.empty() && !busy()) {
        auto action = std::move(deferred_.front());
        deferred_.pop_front();
        action();
    }
}

void Peer::noteIncomplete(const Bytes& bytes) {
    ctx_.log.line("rx " + hexBytes(bytes));
    ctx_.log.line("note incomplete message dropped");
}

} // namespace domira::x10sim
