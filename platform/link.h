#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace domira {

// How a link carries bytes: a byte stream (a serial port) or frames (a USB device's interrupt
// transfers, at most 64 bytes each).
enum class LinkKind { Serial, Usb };

// The line to one X10 device: a serial port, a USB device. A driver owns the use of its link;
// the link knows nothing of X10. Every failing operation throws RunError with a number and a
// description a user can act on.
class Link {
public:
    virtual ~Link() = default;
    virtual LinkKind kind() const = 0;
    virtual bool isOpen() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    // Bytes received and not yet read; a frame link counts the bytes of its received frames.
    virtual int waitingCount() = 0;
    virtual void discardInput() = 0;
    // Returns one received byte; only called when waitingCount() > 0.
    virtual uint8_t readByte() = 0;
    virtual void writeByte(uint8_t byte) = 0;
    // One message to the device: a frame link sends it as one transfer, a byte stream byte by
    // byte.
    virtual void write(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes)
            writeByte(b);
    }

    // Called from the event loop when bytes have arrived on the open link.
    std::function<void()> onBytesArrived;
};

// The names links are asked for by.
namespace linkname {
// The X10 interface's serial port ("CommPort", mapped through [Ports]).
inline const std::string Serial = "serial";
// An RF receiver's own serial port, beside the power-line interface.
inline const std::string RfSerial = "rf-serial";
// A USB interface.
inline const std::string Usb = "usb";
} // namespace linkname

// The platform's links by name. The factory makes a link on first use and keeps it; every
// later call with that name gives the same object. nullptr when the platform has no such link.
class LinkFactory {
public:
    virtual ~LinkFactory() = default;
    virtual Link* link(const std::string& name) = 0;
};

// A factory of links made beforehand (the program's ports, a test's fakes), kept by their
// owner.
class LinkTable : public LinkFactory {
public:
    LinkTable() = default;
    LinkTable(const std::string& name, Link& link) { add(name, link); }
    void add(const std::string& name, Link& link) { links_[name] = &link; }
    Link* link(const std::string& name) override {
        auto it = links_.find(name);
        return it == links_.end() ? nullptr : it->second;
    }

private:
    std::map<std::string, Link*> links_;
};

} // namespace domira
