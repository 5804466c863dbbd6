#pragma once

#include <string>

namespace domira::x10sim {

// A pseudo-terminal whose slave side plays the serial port. The simulator keeps a slave fd of
// its own open all the time, so that Domira closing and reopening the port never hangs up the
// master. It never reads from that fd: every byte there is Domira's to read.
class PtyDevice {
public:
    PtyDevice(); // throws std::runtime_error
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// A symbolic link to the device for as long as the simulator runs.
class DeviceLink {
public:
    DeviceLink(std::string path, const std::string& target); // throws std::runtime_error
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

private:
    std::string path_;
    std::string target_;
};

} // namespace domira::x10sim
