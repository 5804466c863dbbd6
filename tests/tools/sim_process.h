#pragma once

// Helpers for tests that run the x10sim simulator: start it, read its event lines, and open its
// device raw the way Domira's serial port does.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace domira::testing {

using Bytes = std::vector<std::uint8_t>;

// Milliseconds left until `deadline`, for poll().
inline int msLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// One running simulator. Its stdout is read line by line; a cursor moves past every line that a
// wait matched, so that a test can ask for events in the order they must come.
class SimProcess {
public:
    explicit SimProcess(const std::string& program, std::vector<std::string> args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        auto first = nextLine(std::chrono::seconds(10));
        if (!first)
            throw std::runtime_error("x10sim printed no device path");
        devicePath_ = *first;
    }

    ~SimProcess() {
        if (pid_ > 0) {
            sendLine("quit");
            if (!waitExit(std::chrono::seconds(5))) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        closeStdin();
        if (stdout_ >= 0)
            ::close(stdout_);
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& devicePath() const { return devicePath_; }
    pid_t pid() const { return pid_; }

    void sendLine(const std::string& line) {
        if (stdin_ < 0)
            return;
        std::string text = line + "\n";
        [[maybe_unused]] ssize_t n = ::write(stdin_, text.data(), text.size());
    }

    // Sends one command and returns its answer: the "ok ..." or "error ..." line.
    std::string command(const std::string& line) {
        sendLine(line);
        auto answer = waitLine([](const std::string& l) {
            return l.rfind("ok ", 0) == 0 || l.rfind("error ", 0) == 0;
        });
        return answer.value_or("(no answer)");
    }

    std::optional<std::string>
    waitLine(const std::function<bool(const std::string&)>& match,
             std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (cursor_ < lines_.size()) {
                const std::string& l = lines_[cursor_++];
                if (match(l))
                    return l;
            }
            auto l = nextLine(deadline - std::chrono::steady_clock::now());
            if (!l)
                return std::nullopt;
        }
    }

    std::optional<std::string>
    waitPrefix(const std::string& prefix,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return waitLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeout);
    }

    // Every line printed so far, the device path excepted.
    const std::vector<std::string>& lines() const { return lines_; }

    void closeStdin() {
        if (stdin_ >= 0)
            ::close(stdin_);
        stdin_ = -1;
    }

    // Sends a signal and returns the exit status, or -1 when it did not end.
    int signalAndWait(int sig) {
        ::kill(pid_, sig);
        return waitExit(std::chrono::seconds(5)) ? exitStatus_ : -1;
    }

private:
    bool waitExit(std::chrono::milliseconds timeout) {
        // Reading stdout to its end is the wait: the pipe closes when the simulator exits.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (nextLine(deadline - std::chrono::steady_clock::now())) {
        }
        if (!eof_)
            return false;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return true;
    }

    template <class Duration> std::optional<std::string> nextLine(Duration timeout) {
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (!devicePath_.empty())
                    lines_.push_back(line);
                return line;
            }
            if (eof_)
                return std::nullopt;
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) <= 0)
                return std::nullopt;
            char buf[4096];
            ssize_t n = ::read(stdout_, buf, sizeof buf);
            if (n <= 0)
                eof_ = true;
            else
                buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool eof_ = false;
    int exitStatus_ = -1;
    std::string devicePath_;
    std::string buffer_;
    std::vector<std::string> lines_;
    std::size_t cursor_ = 0;
};

// The simulator's device, opened raw as Domira opens its serial port.
class SimPort {
public:
    explicit SimPort(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path);
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~SimPort() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    void write(const Bytes& bytes) {
        [[maybe_unused]] ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    }

    // Reads until `count` bytes came or the time is up; returns what came.
    Bytes read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        Bytes got;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) <= 0)
                break;
            std::uint8_t buf[256];
            ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    Bytes exchange(const Bytes& send, std::size_t expect,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        write(send);
        return read(expect, timeout);
    }

private:
    int fd_ = -1;
};

// A CP290 message: the sixteen-byte 0xFF preamble, then `body`.
inline Bytes cp290Message(Bytes body) {
    body.insert(body.begin(), 16, 0xFF);
    return body;
}

} // namespace domira::testing
