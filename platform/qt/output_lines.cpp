/*
 * Moves lines to a stream without letting a slow reader hold up the caller. write() sends at once
 * only while nothing waits, which keeps the lines in order; the rest goes to waiting_, and the
 * notifier calls flush() when the stream has room again. stdio output joins the same path through
 * streamWrite(). write() and flush() hold lock_ while they call send() and noteDropped(). Once
 * send() returns Gone, gone_ stays set and later lines are discarded.
 */
#include "platform/qt/output_lines.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace domira {

namespace {

// O_NONBLOCK on the stream itself would change it for every process that shares it (the shell
// of a terminal); a second opening of the same pipe or terminal is ours alone.
int NonBlockingOpening(int fd) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Sockets cannot be opened through this path, so send() passes them MSG_DONTWAIT instead.
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

} // namespace

OutputLines::OutputLines(int fd, std::string name, size_t backlogBytes)
    : fd_(fd), name_(std::move(name)), backlogBytes_(backlogBytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return;
    socket_ = S_ISSOCK(info.st_mode);
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
        ownFd_ = NonBlockingOpening(fd);
        if (ownFd_ >= 0)
            fd_ = ownFd_;
    }
    writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writable_->setEnabled(false);
    QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { flush(); });
}

OutputLines::~OutputLines() {
    // The notifier goes before its descriptor is closed. fclose() may still push buffered text
    // through streamWrite() into write(), which needs the descriptor open and copes with a null
    // writable_.
    writable_.reset();
    if (stream_)
        std::fclose(stream_);
    if (ownFd_ >= 0)
        ::close(ownFd_);
}

// Writes what the stream takes without waiting and keeps the rest in bytes.
OutputLines::Sent OutputLines::send(std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        size_t left = bytes.size() - done;
        ssize_t n;
        if (socket_) {
            n = ::send(fd_, bytes.data() + done, left, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            if (ownFd_ < 0) {
                // A pipe we could not open again: poll says whether a piece of PIPE_BUF fits.
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT))
                    break;
                // poll() promises room for PIPE_BUF bytes only, and a larger write could block.
                // With PIPE_BUF at 4096, 10000 bytes go as 4096, 4096 and 1808, with a poll before
                // each.
                left = std::min<size_t>(left, PIPE_BUF);
            }
            n = ::write(fd_, bytes.data() + done, left);
        }
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Sent::Gone;
        break;
    }
    bytes.erase(0, done);
    if (bytes.empty())
        return Sent::All;
    return done > 0 ? Sent::Some : Sent::Stuck;
}

void OutputLines::write(const std::string& line) {
    // Qt's own threads may print a warning too.
    std::lock_guard<std::mutex> hold(lock_);
    if (gone_)
        return;
    std::string bytes = line + '\n';
    if (waiting_.empty()) {
        Sent sent = send(bytes);
        if (sent == Sent::All)
            return;
        if (sent == Sent::Gone) {
            gone_ = true;
            return;
        }
    }
    // With a limit of 100 and 90 bytes waiting, a line of 10 bytes still fits and one of 11 is
    // dropped, line end included. An empty backlog takes a line of any length, so a line already
    // sent in part is never cut off here.
    if (waitingBytes_ + bytes.size() > backlogBytes_ && !waiting_.empty()) {
        ++dropped_;
        return;
    }
    waitingBytes_ += bytes.size();
    waiting_.push_back(std::move(bytes));
    if (!writable_)
        return;
    // A notifier may be enabled only from its own thread. Another thread queues a flush() there,
    // which enables it if the stream is still full.
    if (QThread::currentThread() == writable_->thread())
        writable_->setEnabled(true);
    else
        QMetaObject::invokeMethod(
            writable_.get(), [this] { flush(); }, Qt::QueuedConnection);
}

std::FILE* OutputLines::stream() {
    if (stream_)
        return stream_;
    cookie_io_functions_t io{};
    io.write = &OutputLines::streamWrite;
    stream_ = ::fopencookie(this, "w", io);
    if (stream_)
        std::setvbuf(stream_, nullptr, _IOLBF, BUFSIZ);
    return stream_;
}

ssize_t OutputLines::streamWrite(void* self, const char* bytes, size_t size) {
    auto* lines = static_cast<OutputLines*>(self);
    std::string& partial = lines->partial_;
    // One call may bring part of a line or several: "ab\ncd" writes ab and keeps cd in partial_
    // until its line end comes.
    partial.append(bytes, size);
    size_t start = 0;
    for (size_t end; (end = partial.find('\n', start)) != std::string::npos; start = end + 1)
        lines->write(partial.substr(start, end - start));
    partial.erase(0, start);
    return static_cast<ssize_t>(size);
}

void OutputLines::flush() {
    std::lock_guard<std::mutex> hold(lock_);
    while (!waiting_.empty()) {
        std::string& front = waiting_.front();
        size_t before = front.size();
        Sent sent = send(front);
        waitingBytes_ -= before - front.size();
        if (sent == Sent::Gone) {
            gone_ = true;
            waiting_.clear();
            waitingBytes_ = 0;
            break;
        }
        if (sent != Sent::All) {
            if (writable_)
                writable_->setEnabled(true);
            return;
        }
        waiting_.pop_front();
        if (waiting_.empty())
            noteDropped();
    }
    // Left on, it would fire on every pass of the event loop while the stream has room.
    if (writable_)
        writable_->setEnabled(false);
}

// The reader has caught up: it learns how much it missed, as one line of its own.
void OutputLines::noteDropped() {
    if (dropped_ == 0)
        return;
    std::string notice = "domira: " + std::to_string(dropped_) + " line" +
                         (dropped_ == 1 ? "" : "s") + " dropped while " + name_ +
                         " was not being read\n";
    dropped_ = 0;
    // Queued directly, as flush() already holds lock_ and write() would deadlock on it. The loop
    // in flush() then sends the notice.
    waitingBytes_ += notice.size();
    waiting_.push_back(std::move(notice));
}

void OutputLines::drain(int ms) {
    QElapsedTimer spent;
    spent.start();
    while (!waiting_.empty() && !gone_ && spent.elapsed() < ms) {
        pollfd p{fd_, POLLOUT, 0};
        // A reader that went away also wakes poll(); flush() then sets gone_, which ends the loop.
        if (::poll(&p, 1, static_cast<int>(ms - spent.elapsed())) <= 0)
            return;
        flush();
    }
}

} // namespace domira
