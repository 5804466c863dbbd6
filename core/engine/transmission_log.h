#pragma once

#include "core/engine/command_queue.h"
#include "core/engine/status_board.h"
#include "platform/clock.h"
#include "platform/ui_sink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace domira {

// Who a log line speaks of: an interface by its model's number (InterfaceSource; the three named
// here are for tests), the program, a command from the bus, from MQTT or from the web page.
enum class LogSource : int {
    Cp290 = 0,
    Cm11a = 1,
    Cp10a = 2,
    // The RF receiver on its own port, beside the interface.
    RfReceiver = 100,
    Program = -1,
    Bus = -2,
    Mqtt = -3,
    Web = -4,
    // The schedule: its lines name the entry too ("[Schedule Porch light]").
    Schedule = -5
};

// The source of a line about the given interface kind.
inline LogSource InterfaceSource(int interfaceType) {
    return static_cast<LogSource>(interfaceType);
}

// The in-memory, time-stamped transmission log. Never written to disk.
class TransmissionLog {
public:
    static constexpr size_t Capacity = 32767;

    TransmissionLog(Clock& clock, StatusBoard& status, UiSink& ui)
        : clock_(clock), status_(status), ui_(ui) {}

    // Appends one time-stamped line; an empty text writes nothing. A full log drops the line
    // and says so in status panel 1; a stream drops its oldest lines instead.
    void write(LogSource source, const std::string& text);
    // The same with the origin within the source in the tag.
    void write(LogSource source, const std::string& text, const std::string& origin);
    // Without windows nobody reads the kept lines, only what onAppend passes on (the journal):
    // the log never fills, it keeps the newest lines and goes on.
    void keepAsStream() { stream_ = true; }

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
    Clock& clock_;
    StatusBoard& status_;
    UiSink& ui_;
    std::vector<std::string> lines_;
    bool stream_ = false;
};

// Whose line the log shows for a command from source.
inline LogSource LogSourceOf(CommandSource source) {
    switch (source) {
    case CommandSource::Bus:
        return LogSource::Bus;
    case CommandSource::Mqtt:
        return LogSource::Mqtt;
    case CommandSource::Web:
        return LogSource::Web;
    case CommandSource::Schedule:
        return LogSource::Schedule;
    case CommandSource::Program:
        break;
    }
    return LogSource::Program;
}

// Text from outside as a log line shows it: control characters, NUL among them, and the
// two-byte C1 controls as \xNN, so that a line can neither be cut short nor drive a terminal.
std::string ShownText(std::string_view text);

// " [CP290] " (an interface's model name), " [Domira] ", " [DDE] ", " [MQTT] ", " [Web] "; empty
// for any other marker.
std::string LogTag(LogSource source, const std::string& origin = {});

// "mm/dd hh:mm:ss" + tag + text.
std::string FormatLogLine(const LocalDateTime& at, LogSource source, const std::string& text,
                          const std::string& origin = {});

} // namespace domira
