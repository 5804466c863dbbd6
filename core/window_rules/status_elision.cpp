#include "core/window_rules/status_elision.h"

#include <array>
#include <vector>

namespace domira {

namespace {

// The endings a user reads a command's state from.
constexpr std::array<std::string_view, 2> OutcomeMarks{" completed rc=", "  in Progress..."};

size_t OutcomeStart(std::string_view text) {
    for (std::string_view mark : OutcomeMarks)
        if (size_t at = text.rfind(mark); at != std::string_view::npos && at > 0)
            return at;
    return text.size();
}

// Offsets at which the text may be cut: every character boundary, 0 and size() included.
std::vector<size_t> Boundaries(std::string_view text) {
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    cuts.push_back(text.size());
    return cuts;
}

// The longest `keep(k)` that fits, for k from 0 to `most` (keep grows with k); empty when even
// keep(0) does not fit.
template <class Keep>
std::string Longest(size_t most, int width, const TextWidth& measure, Keep keep) {
    if (measure(keep(0)) > width)
        return {};
    size_t low = 0, high = most;
    while (low < high) {
        size_t mid = (low + high + 1) / 2;
        if (measure(keep(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return keep(low);
}

} // namespace

std::string ElideStatusText(std::string_view text, int width, const TextWidth& measure) {
    if (text.empty() || measure(text) <= width)
        return std::string(text);
    const size_t outcomeAt = OutcomeStart(text);
    const std::string_view command = text.substr(0, outcomeAt);
    const std::string_view outcome = text.substr(outcomeAt);
    const std::vector<size_t> cuts = Boundaries(command);
    const size_t characters = cuts.size() - 1;

    // k characters of the command kept: the larger half from its start, the rest from its end.
    auto middle = [&](size_t k) {
        const size_t head = (k + 1) / 2, tail = k / 2;
        std::string shown(command.substr(0, cuts[head]));
        shown += Ellipsis;
        shown += command.substr(cuts[characters - tail]);
        shown += outcome;
        return shown;
    };
    if (characters > 0)
        if (std::string shown = Longest(characters - 1, width, measure, middle); !shown.empty())
            return shown;

    const std::vector<size_t> all = Boundaries(text);
    auto end = [&](size_t k) {
        return std::string(text.substr(0, all[k])) + std::string(Ellipsis);
    };
    std::string shown = all.size() > 1 ? Longest(all.size() - 2, width, measure, end) : "";
    return shown.empty() ? std::string(Ellipsis) : shown;
}

} // namespace domira
