#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/x10sim/event_log.h"
#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

// The CM17A as its serial port's modem lines see it. Each byte from the host is one setting of
// the lines: bit 0 DTR, bit 1 RTS. Both set is standby; from standby, RTS alone is a 1 bit and
// DTR alone a 0 bit; both clear resets. 40 bits make a frame, most significant bit first:
// D5 AA, the two code bytes of a standard RF command, AD.
class Cm17aLines {
public:
    using Frame = std::vector<std::uint8_t>;
    // Called with every 40 bits; `problem` is empty for a frame whose header and footer check out.
    std::function<void(const Frame&, const std::string& problem)> onFrame;
    // A line change that breaks the rule: the bits so far are dropped.
    std::function<void(const std::string& problem)> onFault;

    void set(std::uint8_t lines);

private:
    void bit(bool one);

    // The lines before; an opened port has both up, which is standby.
    int last_ = 3;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// What a frame's two code bytes say: "RF~A~1~ON~", "RF~C~DIM~"; nullopt for codes no standard
// command uses.
std::optional<std::string> describeRfCode(std::uint8_t houseByte, std::uint8_t functionByte);

// The simulated CM17A: a Unix stream socket at a path; every host that connects is one more
// opening of the port, with lines of its own.
class Cm17aSimulator {
public:
    Cm17aSimulator(std::string path, EventLog& log); // throws std::runtime_error
    ~Cm17aSimulator();
    Cm17aSimulator(const Cm17aSimulator&) = delete;
    Cm17aSimulator& operator=(const Cm17aSimulator&) = delete;

    const std::string& path() const { return path_; }
    int listenFd() const { return listen_; }
    std::vector<int> peerFds() const;
    void accept();
    // Reads what the host on fd sent; a host that left is forgotten.
    void readFrom(int fd);
    // Feeds one host's bytes (the tests' way in).
    void fromHost(std::size_t peer, const Bytes& bytes);
    void commandLine(const std::string& line);
    bool quitRequested() const { return quit_; }

private:
    struct Peer {
        int fd;
        Cm17aLines lines;
    };
    Peer& addPeer(int fd);

    std::string path_;
    EventLog& log_;
    int listen_ = -1;
    std::vector<Peer> peers_;
    bool quit_ = false;
};

} // namespace domira::x10sim
