#pragma once

#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace domira {

struct Domira;

// lstLog: the in-memory, time-stamped transmission log. Never written to disk.
class TransmissionLog {
public:
    static constexpr size_t Capacity = 32767;

    const std::vector<std::string>& lines() const { return lines_; }
    size_t size() const { return lines_.size(); }
    bool full() const { return lines_.size() >= Capacity; }
    bool append(std::string line);
    void clear() { lines_.clear(); }
    // What "Copy Log to Clipboard" places: every line followed by CR LF.
    std::string clipboardText() const;
    // Told of every line the log takes (the program's --log-stdout).
    std::function<void(const std::string&)> onAppend;

private:
    std::vector<std::string> lines_;
};

// " [CP290] ", " [CM11A] ", " [CP10A] ", " [Domira] ", " [DDE] "; empty for any other marker.
std::string LogTag(int16_t marker);

// "mm/dd hh:mm:ss" + tag + text.
std::string FormatLogLine(const LocalDateTime& at, int16_t marker, const std::string& text);

// Appends one line; an empty text writes nothing. A full log drops the line and says so in
// status panel 1.
void Write_Log(Domira& app, int16_t Interface, const std::string& Log_Message);

} // namespace domira
