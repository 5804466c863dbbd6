#pragma once

#include "core/drivers/interface_traits.h"
#include "core/drivers/result.h"
#include "core/modules/power_line_event.h"
#include "core/x10/rf_frames.h"
#include "core/x10/x10_command.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace domira {

// A clock read from an interface: its result and, when that is Ok, the time it showed.
struct ClockReading {
    Result result;
    int dayOfWeek = 0; // 1 = Sunday .. 7 = Saturday; 0 when the model keeps no weekday
    int hours = 0;
    int minutes = 0;
};

// What one command put on the line: its address, then its function; nothing for a command that
// names no module. Kept in place, since a command performed costs no allocation.
struct SentTraffic {
    std::array<PowerLineEvent, 2> events{};
    size_t count = 0;

    SentTraffic() = default;
    SentTraffic(const PowerLineEvent& address, const PowerLineEvent& function)
        : events{address, function}, count(2) {}
    const PowerLineEvent* begin() const { return events.data(); }
    const PowerLineEvent* end() const { return events.data() + count; }
    const PowerLineEvent* data() const { return events.data(); }
    size_t size() const { return count; }
};

// What a driver tells the program while it works.
struct InterfaceEvents {
    // Traffic on the power line or the air: what it heard of its own accord, and what it put
    // there for a command that succeeded.
    std::function<void(const PowerLineEvent&)> heard;
    std::function<void(const PowerLineEvent&)> sent;
    // An RF message heard (a remote, a sensor); onPowerLine when the interface relayed it there
    // (it was then told as heard traffic too).
    std::function<void(const rf::RfMessage&, bool onPowerLine)> rf;
    // Progress of a long operation, for the status panel ("Processing incoming
    // transmission...").
    std::function<void(const std::string&)> progress;
    // The interface answered outside any command: its start-up exchange after an open or a
    // replug went through.
    std::function<void()> answered;
    // The interface ran the stored macro at this address of its memory by itself (a timer of
    // a stored schedule). Returns the text to show and log.
    std::function<std::string(int address)> storedMacro;
};

// One X10 interface: a model's driver on its link. The program holds the current one and
// replaces it when the Interface setting changes. A run-time error of the link ends an
// operation with that error as its result.
class X10Interface {
public:
    explicit X10Interface(const InterfaceTraits& traits) : traits_(traits) {}
    virtual ~X10Interface() = default;
    X10Interface(const X10Interface&) = delete;
    X10Interface& operator=(const X10Interface&) = delete;

    const InterfaceTraits& traits() const { return traits_; }

    // --- the link ---
    // Opens the link unless it is open; a failure is shown once per error number and becomes
    // the port problem (portError()), which refuses all further work until cleared.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // Bytes the interface sent of its own accord and not yet served.
    virtual int waitingCount() = 0;
    virtual int portError() const = 0;
    // After the port setting changed, or the user asked to try again.
    virtual void clearPortError() = 0;

    // --- the work ---
    // One X10 command in traits().commands' numbering. What it put on the line is told as
    // sent events when the command succeeded.
    virtual Result send(const X10Command& command) = 0;
    // The interface's clock; with setPcClock the PC clock is then set to it. A model whose clock
    // cannot be read (traits().clockReadable) keeps this: the exchange cannot be made.
    virtual ClockReading readClock(bool /*setPcClock*/) { return {ReplyIncomplete, 0, 0, 0}; }
    // Whether setClock has what it needs: a clock, and what a status read must teach first.
    bool clockSettable() const {
        return traits_.hasClock && (!traits_.clockNeedsStatus || learntFromStatus());
    }
    // Sets the interface's clock to the PC's; a model without a clock keeps this.
    virtual Result setClock() { return ReplyIncomplete; }
    // Takes what the interface sent of its own accord off the link and answers it; told as
    // heard events. Returns the text to show and log, empty when nothing was there.
    virtual std::string serveIncoming() = 0;
    // Writes a stored program (an image in the model's own layout) into the interface's memory,
    // replacing what it held, which it then runs by its own clock with no PC attached. One too
    // big for the memory is refused before anything is written; a model that keeps none
    // answers NotSupported.
    virtual Result storeProgram(const std::vector<uint8_t>& image) {
        (void)image;
        return NotSupported;
    }
    // Bytes of stored program the model holds; 0 when it keeps none.
    virtual int programCapacity() const { return 0; }

    // Told when bytes arrive on the open link, from the event loop.
    std::function<void()> onIncoming;
    InterfaceEvents events;

protected:
    // Whether a status read has taught what setting the clock needs (traits().clockNeedsStatus).
    virtual bool learntFromStatus() const { return false; }

private:
    const InterfaceTraits& traits_;
};

} // namespace domira
