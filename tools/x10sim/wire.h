#pragma once

#include <cstddef>
#include <vector>

#include "tools/x10sim/event_log.h"
#include "tools/x10sim/faults.h"
#include "tools/x10sim/scheduler.h"
#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

// An answer to something Domira sent, with the positions of its checksum bytes so that the
// badsum fault can spoil exactly those.
struct Reply {
    Bytes bytes;
    std::vector<std::size_t> checksumAt;
};

// The simulator's side of the serial line: the pty master. Answers pass through the faults;
// unsolicited traffic and raw bytes go out as they stand. Writes never block: what the pty does
// not take now waits for POLLOUT.
class Wire {
public:
    Wire(int masterFd, EventLog& log, Scheduler& scheduler, const Faults& faults);

    void answer(Reply reply);
    void send(const Bytes& bytes);
    void echo(const Bytes& bytes);

    bool answerPending() const { return delayedAnswers_ > 0; }
    SteadyClock::time_point lastAnswerAt() const { return lastAnswerAt_; }
    bool hasOutput() const { return !queue_.empty(); }
    void flush();

private:
    void transmit(const Bytes& bytes, bool isAnswer);

    int fd_;
    EventLog& log_;
    Scheduler& scheduler_;
    const Faults& faults_;
    Bytes queue_;
    int delayedAnswers_ = 0;
    SteadyClock::time_point lastAnswerAt_{};
};

} // namespace domira::x10sim
