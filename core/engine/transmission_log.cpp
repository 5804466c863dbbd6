#include "core/engine/transmission_log.h"

#include "core/drivers/interface_traits.h"

#include <cstdio>

namespace domira {

bool TransmissionLog::append(std::string line) {
    // At 32767 lines a stream drops the oldest 8191 and is left with 24576, so the next erase
    // comes 8191 lines later.
    if (full() && stream_) // a quarter at a time, so that a line costs no copy of the rest
        lines_.erase(lines_.begin(), lines_.begin() + Capacity / 4);
    // True only without keepAsStream(), since a stream has just made room.
    if (full())
        return false;
    lines_.push_back(std::move(line));
    if (onAppend)
        onAppend(lines_.back());
    return true;
}

std::string TransmissionLog::clipboardText() const {
    std::string text;
    size_t total = 0;
    for (const auto& l : lines_)
        total += l.size() + 2;
    text.reserve(total);
    for (const auto& l : lines_) {
        text += l;
        text += "\r\n";
    }
    return text;
}

std::string LogTag(LogSource source, const std::string& origin) {
    switch (source) {
    case LogSource::Schedule:
        return origin.empty() ? " [Schedule] " : " [Schedule " + origin + "] ";
    case LogSource::RfReceiver:
        return " [W800RF32A] ";
    case LogSource::Program:
        return " [Domira] ";
    case LogSource::Bus:
        return " [DDE] ";
    case LogSource::Mqtt:
        return " [MQTT] ";
    case LogSource::Web:
        return " [Web] ";
    default:
        break;
    }
    // An interface speaks by its model's name.
    const InterfaceTraits* traits = FindTraits(static_cast<int>(source));
    return traits ? std::string(" [") + traits->name + "] " : std::string();
}

std::string FormatLogLine(const LocalDateTime& at, LogSource source, const std::string& text,
                          const std::string& origin) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d %02d:%02d:%02d", at.month % 100, at.day % 100,
                  at.hour % 100, at.minute % 100, at.second % 100);
    return stamp + LogTag(source, origin) + text;
}

std::string ShownText(std::string_view text) {
    static const char Hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        unsigned char control = c;
        bool escape = c < 0x20 || c == 0x7f;
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            control = static_cast<unsigned char>(text[++i]);
            escape = true;
        }
        if (escape) {
            shown += "\\x";
            shown += Hex[control >> 4];
            shown += Hex[control & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

void TransmissionLog::write(LogSource source, const std::string& text) {
    write(source, text, {});
}

void TransmissionLog::write(LogSource source, const std::string& text, const std::string& origin) {
    if (text.empty())
        return;
    if (!append(FormatLogLine(clock_.now(), source, ShownText(text), origin))) {
        status_.setPanel(1, "Transmission Log is full, logging suspended...");
        return;
    }
    ui_.logChanged();
}

} // namespace domira
