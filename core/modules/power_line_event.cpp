#include "core/modules/power_line_event.h"

#include "core/x10/code_tables.h"

#include <array>

namespace domira {

namespace {

// What a CP290 report's function code is on the power line. Its X-Light ON is a lamp turned
// on; its (Fade) OFF ends off like any OFF.
constexpr std::array<int, 8> kCP290ReportFunctions = {x10::AllUnitsOff,  x10::AllLightsOn, x10::On,
                                                      x10::Off,          x10::Dim,         x10::On,
                                                      x10::AllLightsOff, x10::AllLightsOff};

int Slot(std::span<const int> slots, int n, int k) {
    if (k < 0 || k >= n || k >= static_cast<int>(slots.size()))
        return -1;
    return slots[static_cast<size_t>(k)];
}

} // namespace

PowerLineEvent PowerLineEvent::address(int house, int unit) {
    PowerLineEvent e;
    e.kind = Kind::Address;
    e.house = static_cast<int>(house);
    e.unit = static_cast<int>(unit);
    return e;
}

PowerLineEvent PowerLineEvent::functionFor(int house, int function, int dimAmount) {
    PowerLineEvent e;
    e.kind = Kind::Function;
    e.house = static_cast<int>(house);
    e.function = static_cast<int>(function);
    e.dimAmount = static_cast<int>(dimAmount);
    return e;
}

int HouseIndexOfCode(int code) {
    std::string letter = HouseLetter(code);
    return letter == "?" ? int{-1} : static_cast<int>(letter[0] - 'A');
}

int UnitIndexOfCode(int code) {
    // Unit n has the code of the n-th house letter.
    return HouseIndexOfCode(code);
}

std::vector<PowerLineEvent> UploadEvents(std::span<const int> slots, int n) {
    std::vector<PowerLineEvent> events;
    const int mask = Slot(slots, n, 0);
    if (mask < 0)
        return events;
    for (int i = 0; i <= n - 2; ++i) {
        const int b = Slot(slots, n, i + 1);
        const bool function = ((mask >> i) & 1) != 0;
        if (!function) {
            if (b >= 0)
                events.push_back(PowerLineEvent::address(HouseIndexOfCode(HighNibble(b)),
                                                         UnitIndexOfCode(LowNibble(b))));
            continue;
        }
        const int f = b < 0 ? -1 : LowNibble(b);
        PowerLineEvent e = PowerLineEvent::functionFor(HouseIndexOfCode(HighNibble(b)), f);
        if (f == x10::Dim || f == x10::Bright) {
            ++i;
            int amount = Slot(slots, n, i + 1);
            if (amount >= 0 && amount <= 210)
                e.dimAmount = static_cast<int>(amount);
        } else if (f == x10::ExtendedCode) {
            int unit = Slot(slots, n, i + 2);
            e.extendedUnit = unit < 0 ? int{-1} : UnitIndexOfCode(LowNibble(unit));
            e.extendedData = Slot(slots, n, i + 3);
            e.extendedCommand = Slot(slots, n, i + 4);
            i += 3;
        }
        if (b >= 0)
            events.push_back(e);
    }
    return events;
}

std::vector<PowerLineEvent> CP290ReportEvents(std::span<const int> report) {
    std::vector<PowerLineEvent> events;
    if (report.size() < 10 || report[7] < 0)
        return events;
    const int code = LowNibble(report[7]);
    if (code >= static_cast<int>(kCP290ReportFunctions.size()))
        return events;
    const int house = HouseIndexOfCode(HighNibble(report[7]));
    if (code >= 2 && code <= 5) {
        for (int unit = 0; unit < 16; ++unit) {
            int byte = unit < 8 ? report[9] : report[8];
            if (byte >= 0 && ((byte >> (7 - unit % 8)) & 1))
                events.push_back(PowerLineEvent::address(house, unit));
        }
    }
    events.push_back(PowerLineEvent::functionFor(house, kCP290ReportFunctions[code]));
    return events;
}

} // namespace domira
