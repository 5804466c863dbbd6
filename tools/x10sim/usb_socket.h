#pragma once

#include <functional>
#include <string>

#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

// The simulated USB device: a Unix stream socket at a path. Every interrupt transfer is one
// frame, a length byte (1..64) and that many bytes, in either direction. One peer at a time;
// closing its connection is an unplug, and while unplugged the socket is gone from its path, so
// nobody can connect.
// A Unix stream socket listening at path (one left behind by a killed simulator replaced);
// throws std::runtime_error naming the path.
int listenAt(const std::string& path, int backlog);

class UsbSocket {
public:
    explicit UsbSocket(std::string path); // throws std::runtime_error
    ~UsbSocket();
    UsbSocket(const UsbSocket&) = delete;
    UsbSocket& operator=(const UsbSocket&) = delete;

    static constexpr int MaxFrame = 64;

    const std::string& path() const { return path_; }
    int listenFd() const { return listen_; }
    int peerFd() const { return peer_; }
    bool plugged() const { return listen_ >= 0; }
    bool connected() const { return peer_ >= 0; }

    // A peer is waiting on the listening socket; a second one is turned away.
    bool accept();
    // Reads what the peer sent and hands over every whole frame; false when the peer left (or
    // broke the framing, which ends its connection too).
    bool readFrames(const std::function<void(const Bytes&)>& frame);
    // One IN transfer; dropped when nobody is connected.
    void send(const Bytes& frame);
    // Bytes as they stand, no length byte before them: a broken frame, as a faulty device sends.
    void sendUnframed(const Bytes& bytes);

    void unplug();
    void replug(); // throws std::runtime_error

private:
    void listen();
    void closePeer();

    std::string path_;
    int listen_ = -1;
    int peer_ = -1;
    Bytes pending_;
};

} // namespace domira::x10sim
