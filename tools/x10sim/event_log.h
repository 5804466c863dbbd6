#pragma once

#include <string>
#include <vector>

namespace domira::x10sim {

// Where the simulator's one-line events go; stdout in the program, a list in unit tests.
class EventLog {
public:
    virtual ~EventLog() = default;
    virtual void line(const std::string& text) = 0;
};

class StdoutLog : public EventLog {
public:
    void line(const std::string& text) override;
};

class MemoryLog : public EventLog {
public:
    void line(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

} // namespace domira::x10sim
