#include "tools/x10sim/wire.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace domira::x10sim {

Wire::Wire(int masterFd, EventLog& log, Scheduler& scheduler, const Faults& faults)
    : fd_(masterFd), log_(log), scheduler_(scheduler), faults_(faults) {}

void Wire::answer(Reply reply) {
    if (faults_.silent) {
        log_.line("note silent: not sent " + hexBytes(reply.bytes));
        return;
    }
    if (faults_.badChecksum)
        for (std::size_t at : reply.checksumAt)
            reply.bytes.at(at) ^= 0xFF;
    if (faults_.shortReplies) {
        log_.line("note short: cut " + hexBytes(reply.bytes));
        reply.bytes.resize(reply.bytes.size() / 2);
        if (reply.bytes.empty())
            return;
    }
    if (faults_.lateSeconds > 0) {
        ++delayedAnswers_;
        auto delay = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(faults_.lateSeconds));
        scheduler_.after(delay, [this, bytes = std::move(reply.bytes)] {
            --delayedAnswers_;
            transmit(bytes, true);
        });
        return;
    }
    transmit(reply.bytes, true);
}

void Wire::send(const Bytes& bytes) {
    transmit(bytes, false);
}

void Wire::echo(const Bytes& bytes) {
    log_.line("echo " + hexBytes(bytes));
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    flush();
}

void Wire::transmit(const Bytes& bytes, bool isAnswer) {
    if (bytes.empty())
        return;
    if (isAnswer)
        lastAnswerAt_ = SteadyClock::now();
    log_.line("tx " + hexBytes(bytes));
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    flush();
}

void Wire::flush() {
    while (!queue_.empty()) {
        ssize_t n = ::write(fd_, queue_.data(), queue_.size());
        if (n > 0) {
            queue_.erase(queue_.begin(), queue_.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the pty's buffer is full until Domira reads
        log_.line("note write failed, dropped " + hexBytes(queue_));
        queue_.clear();
    }
}

} // namespace domira::x10sim
