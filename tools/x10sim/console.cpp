#include "tools/x10sim/console.h"

#include <cctype>
#include <sstream>

namespace domira::x10sim {

Words splitWords(const std::string& text) {
    Words words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool parseTimeOfDay(const std::string& text, int& hours, int& minutes, int& seconds) {
    Words parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    auto h = parseNumber(parts[0], 0, 23);
    auto m = parseNumber(parts[1], 0, 59);
    auto s = parts.size() == 3 ? parseNumber(parts[2], 0, 59) : std::optional<long>(0);
    if (!h || !m || !s)
        return false;
    hours = static_cast<int>(*h);
    minutes = static_cast<int>(*m);
    seconds = static_cast<int>(*s);
    return true;
}

void answerLine(EventLog& log, const std::string& text,
                const std::function<bool(const Words&, std::string&)>& perform) {
    Words words = splitWords(text);
    if (words.empty() || words[0][0] == '#')
        return;
    for (char& c : words[0])
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string error;
    if (!perform(words, error))
        error = "unknown command '" + words[0] + "' (see x10sim --help)";
    std::string shown = words[0];
    for (std::size_t i = 1; i < words.size(); ++i)
        shown += " " + words[i];
    log.line(error.empty() ? "ok " + shown : "error " + error);
}

void Console::line(const std::string& text) {
    answerLine(ctx_.log, text, [this](const Words& words, std::string& error) {
        return common(words, error) || peer_.command(words, error);
    });
}

bool Console::common(const Words& words, std::string& error) {
    const std::string& verb = words[0];
    Words args(words.begin() + 1, words.end());
    if (verb == "fault") {
        error = parseFaults(args, faults_);
    } else if (verb == "raw") {
        std::optional<Bytes> bytes = parseHexBytes(args, 0, error);
        if (!bytes)
            return true;
        if (bytes->empty())
            error = "raw needs bytes in hex";
        else
            ctx_.wire.send(*bytes);
    } else if (verb == "state") {
        ctx_.modules.printState();
    } else if (verb == "kind") {
        KindSetting k;
        error = args.size() == 2 ? parseKindSetting(args[0], args[1], k) : "kind needs A1 KIND";
        if (error.empty())
            ctx_.modules.setKind(k);
    } else if (verb == "clock") {
        ctx_.log.line("clock " + ctx_.clock.describe());
    } else if (verb == "setclock") {
        setClock(args, error);
    } else if (verb == "quit") {
        quit_ = true;
    } else {
        return false;
    }
    return true;
}

void Console::setClock(const Words& args, std::string& error) {
    int h = 0, m = 0, s = 0;
    if (args.size() != 1 || !parseTimeOfDay(args[0], h, m, s)) {
        error = "setclock needs HH:MM or HH:MM:SS";
        return;
    }
    ctx_.clock.setTimeOfDay(h, m, s);
    peer_.clockChanged();
    ctx_.log.line("clock " + ctx_.clock.describe());
}

} // namespace domira::x10sim
