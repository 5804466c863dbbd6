#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The CM11A's (and the CP10A's) stored program in its own terms: timers that start macros at
// times of day on days of the week within a range of days of the year, macros started by a
// command heard on the line, and the macros themselves. The interface runs them every minute
// by its own clock, with no PC attached. Pure: no port, no clock.
namespace domira::cm11a {

constexpr int EepromSize = 1024;
constexpr int BlockData = 16;
constexpr int BlockSize = 3 + BlockData; // 0xFB, the address (high byte first), the data
constexpr std::uint8_t BlockHeader = 0xFB;
// The asynchronous report of a stored macro run: this byte, then its address (high, low).
constexpr std::uint8_t MacroReport = 0x5B;
constexpr int LastYearDay = 365; // year days count from 0; 365 is 31 December of a leap year
constexpr int LongestDelay = 240;

// One X10 function of a macro, sent to every unit of its device bitmap.
struct MacroElement {
    int house = 0;    // house index 0..15 (A..P)
    int function = 0; // X10 function code 0..15
    // The element's two bitmap bytes: bit n is the unit whose 4-bit X10 code is n; 0 sends no
    // address.
    std::uint16_t devices = 0;
    int dim = 0; // dim and brighten: the amount, 0..22
    bool brightenFirst = false;
    std::array<std::uint8_t, 3> extended{}; // extended code: unit, data, command
};

// The device bitmap bit of unit index 0..15 (unit 1 is code 6, so bit 6).
std::uint16_t DeviceBit(int unitIndex);

struct Macro {
    int delayMinutes = 0; // 0..240 after it is started
    // Started with the macro laid out before it, its delay counted from that one's end. A macro
    // with a delay that is not chained is kept apart by a 0x00 after the one before it.
    bool chained = false;
    std::vector<MacroElement> elements; // 1..255
};

struct TimerEvent {
    int minuteOfDay = 0;   // 0..1439 by the interface's clock
    bool security = false; // the interface adds 0..60 minutes, a new amount each time
    int macro = 0;         // index into Program::macros
};

struct Timer {
    std::uint8_t days = 0x7F; // bit 0 Sunday .. bit 6 Saturday
    int firstDay = 0;         // year days counted from 0, both inclusive
    int lastDay = LastYearDay;
    TimerEvent start;
    // None: the start alone. The interface ignores a stop at the start's own time, which is
    // how a timer holds one event.
    std::optional<TimerEvent> stop;
};

struct MacroInitiator {
    int house = 0; // index 0..15
    int unit = 0;  // index 0..15
    bool on = true;
    int macro = 0;
};

struct Program {
    std::vector<Timer> timers;
    std::vector<MacroInitiator> initiators;
    std::vector<Macro> macros;
};

struct Image {
    std::vector<std::uint8_t> bytes; // whole blocks of 16, padded with 0x00
    std::vector<int> macroAddress;   // where each of Program::macros starts
    int used = 0;                    // bytes the program takes before the padding

    bool fits() const { return used <= EepromSize; }
    int blocks() const { return static_cast<int>(bytes.size()) / BlockData; }
};

// Lays the program out: the macro initiator table's address, the timers up to 0xFF, the macro
// initiators up to 0xFF 0xFF, the macros. An image that does not fit is still laid out, so
// that the caller can say how much it needed. Values out of range are clamped to their fields.
Image BuildImage(const Program& program);

// Block k of the image as it goes on the wire.
std::array<std::uint8_t, BlockSize> Block(const std::vector<std::uint8_t>& image, int k);
inline std::array<std::uint8_t, BlockSize> Block(const Image& image, int k) {
    return Block(image.bytes, k);
}
// What the interface answers a block with: the sum of the 18 bytes after 0xFB.
std::uint8_t BlockChecksum(const std::array<std::uint8_t, BlockSize>& block);

} // namespace domira::cm11a
