#include "tools/x10sim/faults.h"

#include <charconv>

#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

namespace {

bool parseSeconds(const std::string& text, double& seconds) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return ec == std::errc() && end == text.data() + text.size() && seconds >= 0 && seconds <= 3600;
}

} // namespace

std::string Faults::describe() const {
    std::string out;
    auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    if (silent)
        add("silent");
    if (lateSeconds > 0) {
        std::string s = std::to_string(lateSeconds);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
        add("late " + s);
    }
    if (shortReplies)
        add("short");
    if (badChecksum)
        add("badsum");
    if (status0)
        add("status0");
    if (echo)
        add("echo");
    return out.empty() ? "none" : out;
}

std::string parseFaults(const std::vector<std::string>& words, Faults& faults) {
    if (words.empty())
        return "fault needs one of: none silent late SECONDS short badsum status0 echo";
    Faults parsed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w = upper(words[i]);
        if (w == "NONE")
            parsed = Faults{};
        else if (w == "SILENT")
            parsed.silent = true;
        else if (w == "SHORT")
            parsed.shortReplies = true;
        else if (w == "BADSUM")
            parsed.badChecksum = true;
        else if (w == "STATUS0")
            parsed.status0 = true;
        else if (w == "ECHO")
            parsed.echo = true;
        else if (w == "LATE") {
            if (i + 1 >= words.size() || !parseSeconds(words[i + 1], parsed.lateSeconds))
                return "fault late needs SECONDS (0 to 3600, fractions allowed)";
            ++i;
        } else
            return "unknown fault '" + words[i] + "'";
    }
    faults = parsed;
    return {};
}

} // namespace domira::x10sim
