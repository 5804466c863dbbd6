#pragma once

#include "platform/ui_sink.h"

#include <string>

namespace domira {

// syslog priorities, as journald reads them from a "<N>" at the start of a line.
enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

// True when systemd connected file descriptor fd to the journal ($JOURNAL_STREAM names it).
bool IsJournalStream(int fd);

// What a transmission-log line says: the outcome after a status text's last ";" (OK is news,
// a failing interface or port an error, a refused or ignored line a warning); heard traffic
// and other lines are news.
Priority LogLinePriority(const std::string& line);

// The priority of a message box that nobody sees, from its icon.
Priority BoxPriority(MsgIcon icon);

// "<N>" for the journal, nothing for a terminal or a file.
std::string PriorityPrefix(Priority priority, bool journal);

// A transmission-log line as one line of standard output, without its newline: line breaks
// become blanks; for the journal, which stamps every line itself, the line's own time stamp
// gives way to its priority.
std::string StandardOutputLine(const std::string& logLine, bool journal);

} // namespace domira
