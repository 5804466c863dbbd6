#pragma once

#include <functional>
#include <string>

#include "tools/x10sim/faults.h"
#include "tools/x10sim/peer.h"

namespace domira::x10sim {

// The command language on stdin, one command a line. Every line is answered with "ok <line>"
// or "error <why>", so that a script knows the command took effect before it goes on.
class Console {
public:
    Console(SimContext& ctx, Peer& peer, Faults& faults)
        : ctx_(ctx), peer_(peer), faults_(faults) {}

    void line(const std::string& text);
    bool quitRequested() const { return quit_; }

private:
    // Returns false when the verb is not a common command.
    bool common(const Words& words, std::string& error);
    void setClock(const Words& args, std::string& error);

    SimContext& ctx_;
    Peer& peer_;
    Faults& faults_;
    bool quit_ = false;
};

Words splitWords(const std::string& text);
// One console line: its verb in lower case to perform (false: no such command), then the
// answer "ok <line>" or "error <why>" to the log. Blank lines and # comments are skipped.
void answerLine(EventLog& log, const std::string& text,
                const std::function<bool(const Words&, std::string&)>& perform);
// "13:25" or "13:25:40"
bool parseTimeOfDay(const std::string& text, int& hours, int& minutes, int& seconds);

} // namespace domira::x10sim
