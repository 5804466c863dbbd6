#include "core/drivers/cm11a/cm11a_eeprom.h"

#include "core/x10/code_tables.h"

#include <algorithm>

namespace domira::cm11a {

namespace {

constexpr int TimerSize = 9;
constexpr int InitiatorSize = 3;
constexpr std::uint8_t TableEnd = 0xFF;
constexpr int MaxElements = 255;

const HouseCodeTableT& Codes() {
    static const HouseCodeTableT table = [] {
        HouseCodeTableT t{};
        FillHouseCodeTable(t);
        return t;
    }();
    return table;
}

int Clamp(int v, int lo, int hi) {
    return std::clamp(v, lo, hi);
}

std::uint8_t HouseNibble(int house) {
    return static_cast<std::uint8_t>(Codes()[static_cast<size_t>(Clamp(house, 0, 15))] >> 4);
}

bool HasDimByte(int function) {
    return function == 4 || function == 5;
}

int ElementSize(const MacroElement& e) {
    if (HasDimByte(e.function))
        return 4;
    return e.function == 7 ? 6 : 3;
}

int MacroSize(const Macro& m) {
    int size = 2;
    int count = 0;
    for (const MacroElement& e : m.elements) {
        if (++count > MaxElements)
            break;
        size += ElementSize(e);
    }
    return size;
}

// A macro with a delay right after another runs as part of it unless a 0x00 ends the one
// before.
bool NeedsSeparator(const std::vector<Macro>& macros, size_t i) {
    return i + 1 < macros.size() && macros[i + 1].delayMinutes > 0 && !macros[i + 1].chained;
}

void PutTimer(std::vector<std::uint8_t>& out, const Timer& t, const std::vector<int>& address) {
    auto pointer = [&address](int macro) {
        if (macro < 0 || macro >= static_cast<int>(address.size()))
            return 0;
        return address[static_cast<size_t>(macro)] & 0x3FF;
    };
    const TimerEvent& start = t.start;
    // A stop at the start's own time is ignored: a timer of one event.
    const TimerEvent& stop = t.stop ? *t.stop : t.start;
    int first = Clamp(t.firstDay, 0, LastYearDay);
    int last = Clamp(t.lastDay, 0, LastYearDay);
    int startMinute = Clamp(start.minuteOfDay, 0, 1439);
    int stopMinute = Clamp(stop.minuteOfDay, 0, 1439);
    int startPointer = pointer(start.macro);
    int stopPointer = pointer(stop.macro);
    out.push_back(static_cast<std::uint8_t>(t.days & 0x7F));
    out.push_back(static_cast<std::uint8_t>(first & 0xFF));
    out.push_back(static_cast<std::uint8_t>(last & 0xFF));
    out.push_back(static_cast<std::uint8_t>((startMinute / 120) << 4 | (stopMinute / 120)));
    out.push_back(static_cast<std::uint8_t>((first >> 8) << 7 | (startMinute % 120)));
    out.push_back(static_cast<std::uint8_t>((last >> 8) << 7 | (stopMinute % 120)));
    out.push_back(static_cast<std::uint8_t>((start.security ? 0x80 : 0) | (startPointer >> 8) << 4 |
                                            (stop.security ? 0x08 : 0) | (stopPointer >> 8)));
    out.push_back(static_cast<std::uint8_t>(startPointer & 0xFF));
    out.push_back(static_cast<std::uint8_t>(stopPointer & 0xFF));
}

void PutElement(std::vector<std::uint8_t>& out, const MacroElement& e) {
    out.push_back(static_cast<std::uint8_t>(HouseNibble(e.house) << 4 | (e.function & 0x0F)));
    out.push_back(static_cast<std::uint8_t>(e.devices >> 8));
    out.push_back(static_cast<std::uint8_t>(e.devices & 0xFF));
    if (HasDimByte(e.function))
        out.push_back(
            static_cast<std::uint8_t>((e.brightenFirst ? 0x80 : 0) | Clamp(e.dim, 0, 22)));
    else if (e.function == 7)
        out.insert(out.end(), e.extended.begin(), e.extended.end());
}

} // namespace

std::uint16_t DeviceBit(int unitIndex) {
    return static_cast<std::uint16_t>(
        1u << X10UnitCode(Codes(), static_cast<int>(Clamp(unitIndex, 0, 15))));
}

Image BuildImage(const Program& p) {
    Image image;
    const int initiatorTable = 2 + TimerSize * static_cast<int>(p.timers.size()) + 1;
    int at = initiatorTable + InitiatorSize * static_cast<int>(p.initiators.size()) + 2;
    for (size_t i = 0; i < p.macros.size(); ++i) {
        image.macroAddress.push_back(at);
        at += MacroSize(p.macros[i]) + (NeedsSeparator(p.macros, i) ? 1 : 0);
    }
    image.used = at;

    std::vector<std::uint8_t>& out = image.bytes;
    out.reserve(static_cast<size_t>(at + BlockData));
    out.push_back(static_cast<std::uint8_t>(initiatorTable >> 8));
    out.push_back(static_cast<std::uint8_t>(initiatorTable & 0xFF));
    for (const Timer& t : p.timers)
        PutTimer(out, t, image.macroAddress);
    out.push_back(TableEnd);
    for (const MacroInitiator& m : p.initiators) {
        int pointer = m.macro >= 0 && m.macro < static_cast<int>(image.macroAddress.size())
                          ? image.macroAddress[static_cast<size_t>(m.macro)]
                          : 0;
        out.push_back(static_cast<std::uint8_t>(
            HouseNibble(m.house) << 4 |
            X10UnitCode(Codes(), static_cast<int>(Clamp(m.unit, 0, 15)))));
        out.push_back(static_cast<std::uint8_t>((m.on ? 0x80 : 0) | ((pointer >> 8) & 0x0F)));
        out.push_back(static_cast<std::uint8_t>(pointer & 0xFF));
    }
    out.push_back(TableEnd);
    out.push_back(TableEnd);
    for (size_t i = 0; i < p.macros.size(); ++i) {
        const Macro& m = p.macros[i];
        int count = std::min(static_cast<int>(m.elements.size()), MaxElements);
        out.push_back(static_cast<std::uint8_t>(Clamp(m.delayMinutes, 0, LongestDelay)));
        out.push_back(static_cast<std::uint8_t>(count));
        for (int k = 0; k < count; ++k)
            PutElement(out, m.elements[static_cast<size_t>(k)]);
        if (NeedsSeparator(p.macros, i))
            out.push_back(0x00);
    }
    out.resize((out.size() + BlockData - 1) / BlockData * BlockData, 0x00);
    return image;
}

std::array<std::uint8_t, BlockSize> Block(const std::vector<std::uint8_t>& image, int k) {
    std::array<std::uint8_t, BlockSize> block{};
    int address = k * BlockData;
    block[0] = BlockHeader;
    block[1] = static_cast<std::uint8_t>(address >> 8);
    block[2] = static_cast<std::uint8_t>(address & 0xFF);
    for (int i = 0; i < BlockData; ++i) {
        size_t at = static_cast<size_t>(address + i);
        block[static_cast<size_t>(3 + i)] = at < image.size() ? image[at] : 0x00;
    }
    return block;
}

std::uint8_t BlockChecksum(const std::array<std::uint8_t, BlockSize>& block) {
    unsigned sum = 0;
    for (size_t i = 1; i < block.size(); ++i)
        sum += block[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

} // namespace domira::cm11a
