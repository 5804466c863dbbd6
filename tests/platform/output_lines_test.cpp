// Standard output into a pipe nobody reads: writing never waits, the backlog stays bounded, and
// when the reader comes back it gets what was kept, in order, and one line counting the rest.
#include "platform/qt/output_lines.h"
#include "tests/support/qt_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace domira {
namespace {

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_output_lines";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
    }
    // Everything the pipe holds now, without waiting.
    std::string takeAll() const {
        std::string text;
        ::fcntl(read, F_SETFL, O_NONBLOCK);
        char buffer[65536];
        for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
};

std::string Line(int i) {
    return "line " + std::to_string(i) + " " + std::string(90, 'x');
}

TEST(OutputLines, StalledReaderNeverBlocksAndLearnsWhatItMissed) {
    QtApp();
    Pipe pipe;
    ASSERT_GE(pipe.write, 0);
    OutputLines out(pipe.write, "standard output", 64 * 1024);
    constexpr int Lines = 20000; // 2 MB: thirty times what the pipe holds
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Lines; ++i)
        out.write(Line(i));
    // The pipe held its 64 kB, the backlog its bound; the rest was counted, not kept.
    EXPECT_LE(out.waitingBytes(), 64u * 1024);
    EXPECT_GT(out.dropped(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    std::string read;
    size_t dropped = out.dropped();
    ASSERT_TRUE(test::WaitUntil([&] {
        read += pipe.takeAll();
        return out.waitingBytes() == 0 && read.find("dropped") != std::string::npos;
    }));
    read += pipe.takeAll();
    // What arrived is a prefix of the lines, whole lines only, then the notice.
    size_t at = 0;
    int i = 0;
    for (; read.compare(at, Line(i).size() + 1, Line(i) + "\n") == 0; ++i)
        at += Line(i).size() + 1;
    EXPECT_EQ(static_cast<size_t>(Lines - i), dropped);
    EXPECT_EQ(read.substr(at), "domira: " + std::to_string(dropped) +
                                   " lines dropped while standard output was not being read\n");
    // Caught up: the next line goes straight through.
    out.write("after");
    EXPECT_EQ(pipe.takeAll(), "after\n");
}

// Qt's own threads print warnings too: a line from another thread waits its turn like any other.
TEST(OutputLines, ALineFromAnotherThreadIsWrittenOnceThereIsRoom) {
    QtApp();
    Pipe pipe;
    OutputLines out(pipe.write, "standard error");
    std::string filler(1000, 'f');
    while (out.waitingBytes() == 0)
        out.write(filler);
    std::thread([&out] { out.write("from a thread"); }).join();
    std::string read;
    ASSERT_TRUE(test::WaitUntil([&] {
        read += pipe.takeAll();
        return read.find("from a thread\n") != std::string::npos;
    }));
}

TEST(OutputLines, StdioStreamWritesWholeLinesAndAReaderThatLeftEndsNothing) {
    QtApp();
    Pipe pipe;
    OutputLines out(pipe.write, "standard error");
    std::FILE* stream = out.stream();
    ASSERT_NE(stream, nullptr);
    std::fprintf(stream, "domira: %s", "half");
    std::fflush(stream);
    EXPECT_EQ(pipe.takeAll(), "");
    std::fprintf(stream, " a line\nand another\n");
    EXPECT_EQ(pipe.takeAll(), "domira: half a line\nand another\n");
    ::close(pipe.read);
    pipe.read = -1;
    std::signal(SIGPIPE, SIG_IGN); // as the program does
    std::fprintf(stream, "nobody reads this\n");
    EXPECT_EQ(out.waitingBytes(), 0u);
}

} // namespace
} // namespace domira
