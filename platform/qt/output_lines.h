#pragma once

#include <QSocketNotifier>

#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace domira {

// Lines for standard output or standard error that never hold up the program: what the reader
// does not take now waits in a backlog, written as the reader makes room, while the program goes
// on. A full backlog drops further lines and counts them; once the reader has caught up, one
// line says how many were lost. The lines come formatted; this only moves them. A reader that
// went away ends nothing as long as the program ignores SIGPIPE.
class OutputLines {
public:
    static constexpr size_t DefaultBacklogBytes = 1024 * 1024;

    // `name` says in the lost-lines notice which stream it was ("standard output").
    OutputLines(int fd, std::string name, size_t backlogBytes = DefaultBacklogBytes);
    ~OutputLines();
    OutputLines(const OutputLines&) = delete;
    OutputLines& operator=(const OutputLines&) = delete;

    // One line; the line end is added.
    void write(const std::string& line);
    // A stdio stream into this writer, line-buffered, for code that prints with stdio (put it in
    // place of stdout or stderr): each completed line is one write().
    std::FILE* stream();
    // Before the program ends: what is waiting goes out for at most `ms`, waiting in poll().
    void drain(int ms);

    size_t waitingBytes() const { return waitingBytes_; }
    size_t dropped() const { return dropped_; }

private:
    enum class Sent { All, Some, Stuck, Gone };
    Sent send(std::string& bytes);
    void flush();
    void noteDropped();
    static ssize_t streamWrite(void* self, const char* bytes, size_t size);

    int fd_;         // where the bytes go: the stream itself, or a non-blocking opening of it
    int ownFd_ = -1; // that opening, closed with the writer
    bool socket_ = false;
    std::string name_;
    size_t backlogBytes_;
    std::deque<std::string> waiting_;
    size_t waitingBytes_ = 0;
    size_t dropped_ = 0;
    bool gone_ = false;   // the reader closed its end: nothing will be read any more
    std::string partial_; // of the stdio stream: the line not yet ended
    std::FILE* stream_ = nullptr;
    std::unique_ptr<QSocketNotifier> writable_;
    std::mutex lock_;
};

} // namespace domira
