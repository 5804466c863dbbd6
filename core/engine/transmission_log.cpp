#include "core/engine/transmission_log.h"

#include "core/engine/domira.h"

#include <cstdio>

namespace domira {

bool TransmissionLog::append(std::string line) {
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

std::string LogTag(int16_t marker) {
    switch (marker) {
    case 0:
        return " [CP290] ";
    case 1:
        return " [CM11A] ";
    case 2:
        return " [CP10A] ";
    case -1:
        return " [Domira] ";
    case -2:
        return " [DDE] ";
    default:
        return {};
    }
}

std::string FormatLogLine(const LocalDateTime& at, int16_t marker, const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d %02d:%02d:%02d", at.month % 100, at.day % 100,
                  at.hour % 100, at.minute % 100, at.second % 100);
    return stamp + LogTag(marker) + text;
}

void Write_Log(Domira& app, int16_t Interface, const std::string& Log_Message) {
    if (Log_Message.empty())
        return;
    if (!app.lstLog.append(FormatLogLine(app.platform.clock.now(), Interface, Log_Message))) {
        app.setPanel(1, "Transmission Log is full, logging suspended...");
        return;
    }
    app.platform.ui.logChanged();
}

} // namespace domira
