#include "platform/qt/journal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace domira {

namespace {

// "MM/DD HH:MM:SS " at the start of every transmission-log line.
constexpr size_t StampLength = 15;

bool HasStamp(const std::string& line) {
    static const char Shape[] = "00/00 00:00:00 ";
    if (line.size() < StampLength)
        return false;
    for (size_t i = 0; i < StampLength; ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (Shape[i] == '0' ? !digit : line[i] != Shape[i])
            return false;
    }
    return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

bool IsJournalStream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0, inode = 0;
    if (!stream || std::sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

Priority LogLinePriority(const std::string& line) {
    size_t semicolon = line.rfind(';');
    if (semicolon == std::string::npos)
        return Priority::Info;
    std::string outcome = line.substr(semicolon + 1);
    if (outcome == "OK")
        return Priority::Info;
    // The failures of the interface and its port (the result texts of a command).
    static const char* const Failures[] = {"Error ",    "Interface Powerfail", "Checksum mismatch",
                                           "Timed out", "No response",         "aborted-"};
    for (const char* failure : Failures)
        if (StartsWith(outcome, failure))
            return Priority::Error;
    return Priority::Warning;
}

Priority BoxPriority(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Critical:
        return Priority::Error;
    case MsgIcon::Exclamation:
        return Priority::Warning;
    case MsgIcon::Question:
        return Priority::Notice;
    case MsgIcon::Information:
    case MsgIcon::None:
        break;
    }
    return Priority::Info;
}

std::string PriorityPrefix(Priority priority, bool journal) {
    if (!journal)
        return {};
    return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

std::string StandardOutputLine(const std::string& logLine, bool journal) {
    std::string shown = journal && HasStamp(logLine) ? logLine.substr(StampLength) : logLine;
    for (char& c : shown)
        if (c == '\n' || c == '\r')
            c = ' ';
    return PriorityPrefix(LogLinePriority(logLine), journal) + shown;
}

} // namespace domira
