#pragma once

#include "core/commands/line_taker.h"
#include "core/engine/status_board.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace domira {

inline const char* QueueFullText = "Domira ~ Command Queue is full; Command Ignored.";

// Where a queued line came from; a line from another program is logged with its own tag.
enum class CommandSource { Program, Bus, Mqtt, Web, Schedule };

struct QueuedLine {
    std::string text;
    CommandSource source = CommandSource::Program;
    // Who within the source asked: the schedule's entry, which its log lines name.
    std::string origin;
};

// The lines waiting for the service loop, first in, first out. A full queue refuses a line and
// says so in the status label.
class CommandQueue : public LineTaker {
public:
    static constexpr size_t Capacity = 32767;

    explicit CommandQueue(StatusBoard& status) : status_(status) {}

    bool full() const { return lines_.size() >= Capacity; }
    bool empty() const { return lines_.empty(); }
    size_t size() const { return lines_.size(); }
    const QueuedLine& at(size_t i) const { return lines_.at(i); }
    const QueuedLine& back() const { return lines_.back(); }
    // Returns false, and keeps nothing, when the queue is full.
    bool append(std::string line, CommandSource source = CommandSource::Program,
                std::string origin = {}) {
        if (full()) {
            status_.setLabel(QueueFullText);
            return false;
        }
        lines_.push_back(QueuedLine{std::move(line), source, std::move(origin)});
        if (onAppended)
            onAppended();
        return true;
    }
    // A line the user chose in the tray.
    bool take(std::string line) override { return append(std::move(line)); }
    QueuedLine takeFirst() {
        QueuedLine line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }
    void clear() { lines_.clear(); }

    // Told of every line taken in, so that the service loop can start it at once.
    std::function<void()> onAppended;

private:
    StatusBoard& status_;
    std::deque<QueuedLine> lines_;
};

} // namespace domira
