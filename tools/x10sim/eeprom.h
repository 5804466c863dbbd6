#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/x10sim/x10_codes.h"

// The CM11A's 1 KB EEPROM and what it holds, read the way the protocol document lays it out:
// the offset of the macro initiator table, timers of 9 bytes up to 0xFF, macro initiators of 3
// bytes up to 0xFF 0xFF, and macros (a delay, a count, the elements). Written apart from
// Domira's encoder on purpose, so that the two cannot agree on a mistake.
namespace domira::x10sim {

constexpr int kEepromSize = 1024;

struct EepromTimer {
    int address = 0;
    int dayMask = 0;  // bit 0 Sunday .. bit 6 Saturday
    int firstDay = 0; // year days from 0, inclusive
    int lastDay = 0;
    int startMinute = 0; // minute of the day
    int stopMinute = 0;
    bool startSecurity = false;
    bool stopSecurity = false;
    int startMacro = 0; // EEPROM addresses
    int stopMacro = 0;
    // The interface ignores a stop at the start's own time.
    bool hasStop() const { return stopMinute != startMinute; }
};

struct EepromMacroElement {
    int house = 0; // index 0..15
    int function = 0;
    std::vector<int> units; // 1..16, from the device bitmap
    int dim = 0;            // dims and brightens
    bool brightenFirst = false;
    Bytes extended; // extended code: unit, data, command
};

struct EepromMacro {
    int address = 0;
    int delay = 0; // minutes
    std::vector<EepromMacroElement> elements;
    int size = 0; // bytes, so the next macro can be found
};

struct EepromInitiator {
    int house = 0;
    int unit = 1;
    bool on = true;
    int macro = 0;
};

class Eeprom {
public:
    Eeprom(); // an empty program: no timers, no initiators

    // A downloaded block; false when it would run past the end.
    bool write(int address, const Bytes& data);

    std::vector<EepromTimer> timers() const;
    std::vector<EepromInitiator> initiators() const;
    std::optional<EepromMacro> macroAt(int address) const;

    // One line per timer and per macro they start, for the console.
    std::vector<std::string> describe() const;
    static std::string describe(const EepromMacroElement& element);

private:
    int byte(int address) const {
        return bytes_.at(static_cast<std::size_t>(address % kEepromSize));
    }
    std::array<std::uint8_t, kEepromSize> bytes_{};
};

} // namespace domira::x10sim
