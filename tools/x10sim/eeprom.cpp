#include "tools/x10sim/eeprom.h"

#include <cstdio>

namespace domira::x10sim {

namespace {

constexpr int kTimerSize = 9;
constexpr int kTimersStart = 2;

std::string clockText(int minute) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60 % 24, minute % 60);
    return buf;
}

std::string daysText(int mask) {
    static const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string out;
    for (int d = 0; d < 7; ++d)
        if (mask & (1 << d))
            out += (out.empty() ? "" : ",") + std::string(kNames[d]);
    return out.empty() ? "no day" : out;
}

} // namespace

Eeprom::Eeprom() {
    bytes_.fill(0xFF);
    // The initiator table right after an empty timer table.
    bytes_[0] = 0x00;
    bytes_[1] = 0x03;
}

bool Eeprom::write(int address, const Bytes& data) {
    if (address < 0 || address + static_cast<int>(data.size()) > kEepromSize)
        return false;
    for (std::size_t i = 0; i < data.size(); ++i)
        bytes_[static_cast<std::size_t>(address) + i] = data[i];
    return true;
}

std::vector<EepromTimer> Eeprom::timers() const {
    std::vector<EepromTimer> out;
    for (int a = kTimersStart; a + kTimerSize <= kEepromSize && byte(a) != 0xFF; a += kTimerSize) {
        EepromTimer t;
        t.address = a;
        t.dayMask = byte(a) & 0x7F;
        t.firstDay = byte(a + 1) | ((byte(a + 4) & 0x80) << 1);
        t.lastDay = byte(a + 2) | ((byte(a + 5) & 0x80) << 1);
        t.startMinute = (byte(a + 3) >> 4) * 120 + (byte(a + 4) & 0x7F);
        t.stopMinute = (byte(a + 3) & 0x0F) * 120 + (byte(a + 5) & 0x7F);
        int flags = byte(a + 6);
        t.startSecurity = flags & 0x80;
        t.stopSecurity = flags & 0x08;
        t.startMacro = ((flags >> 4) & 0x03) << 8 | byte(a + 7);
        t.stopMacro = (flags & 0x03) << 8 | byte(a + 8);
        out.push_back(t);
    }
    return out;
}

std::vector<EepromInitiator> Eeprom::initiators() const {
    std::vector<EepromInitiator> out;
    int a = (byte(0) << 8 | byte(1)) % kEepromSize;
    for (; a + 3 <= kEepromSize && !(byte(a) == 0xFF && byte(a + 1) == 0xFF); a += 3) {
        EepromInitiator m;
        m.house = indexOfX10Code(static_cast<std::uint8_t>(byte(a) >> 4));
        m.unit = indexOfX10Code(static_cast<std::uint8_t>(byte(a) & 0x0F)) + 1;
        m.on = byte(a + 1) & 0x80;
        m.macro = (byte(a + 1) & 0x0F) << 8 | byte(a + 2);
        out.push_back(m);
    }
    return out;
}

std::optional<EepromMacro> Eeprom::macroAt(int address) const {
    if (address < 0 || address + 2 > kEepromSize)
        return std::nullopt;
    EepromMacro m;
    m.address = address;
    m.delay = byte(address);
    int count = byte(address + 1);
    int a = address + 2;
    for (int i = 0; i < count; ++i) {
        if (a + 3 > kEepromSize)
            return std::nullopt;
        EepromMacroElement e;
        e.house = indexOfX10Code(static_cast<std::uint8_t>(byte(a) >> 4));
        e.function = byte(a) & 0x0F;
        int bitmap = byte(a + 1) << 8 | byte(a + 2);
        for (int unit = 1; unit <= 16; ++unit)
            if (bitmap & (1 << x10Code(unit - 1)))
                e.units.push_back(unit);
        a += 3;
        if (e.function == Dim || e.function == Bright) {
            if (a + 1 > kEepromSize)
                return std::nullopt;
            e.brightenFirst = byte(a) & 0x80;
            e.dim = byte(a) & 0x1F;
            a += 1;
        } else if (e.function == ExtendedCode) {
            if (a + 3 > kEepromSize)
                return std::nullopt;
            for (int k = 0; k < 3; ++k)
                e.extended.push_back(static_cast<std::uint8_t>(byte(a + k)));
            a += 3;
        }
        m.elements.push_back(e);
    }
    m.size = a - address;
    return m;
}

std::string Eeprom::describe(const EepromMacroElement& e) {
    std::string text(1, houseLetter(e.house));
    for (std::size_t i = 0; i < e.units.size(); ++i)
        text += (i ? "," : "") + std::to_string(e.units[i]);
    text += " " + x10FunctionName(e.function);
    if (e.function == Dim || e.function == Bright)
        text += " " + std::to_string(e.dim) + (e.brightenFirst ? " brighten first" : "");
    if (e.function == ExtendedCode)
        text += " " + hexBytes(e.extended);
    return text;
}

std::vector<std::string> Eeprom::describe() const {
    std::vector<std::string> out;
    auto macroText = [this](int address) {
        std::optional<EepromMacro> m = macroAt(address);
        if (!m)
            return std::string("(past the end)");
        std::string text;
        if (m->delay)
            text += "after " + std::to_string(m->delay) + " min: ";
        for (std::size_t i = 0; i < m->elements.size(); ++i)
            text += (i ? "; " : "") + describe(m->elements[i]);
        return text;
    };
    auto event = [&](int minute, bool security, int macro) {
        return clockText(minute) + (security ? " (security)" : "") + " macro " +
               hexByte(static_cast<std::uint8_t>(macro >> 8)) +
               hexByte(static_cast<std::uint8_t>(macro & 0xFF)).substr(2) + " " + macroText(macro);
    };
    for (const EepromTimer& t : timers()) {
        std::string line = "timer " + daysText(t.dayMask) + " days " + std::to_string(t.firstDay) +
                           ".." + std::to_string(t.lastDay) + " start " +
                           event(t.startMinute, t.startSecurity, t.startMacro);
        if (t.hasStop())
            line += " stop " + event(t.stopMinute, t.stopSecurity, t.stopMacro);
        out.push_back(line);
    }
    for (const EepromInitiator& m : initiators())
        out.push_back("initiator " + addressText(m.house, m.unit) + (m.on ? " ON" : " OFF") +
                      " macro " + macroText(m.macro));
    if (out.empty())
        out.push_back("eeprom empty");
    return out;
}

} // namespace domira::x10sim
