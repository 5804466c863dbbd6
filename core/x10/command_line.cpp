#include "core/x10/command_line.h"

namespace domira {

std::string_view LineField(std::string_view line, int n) {
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        size_t sep = line.find('~', start);
        if (sep == std::string_view::npos)
            return {};
        start = sep + 1;
    }
    size_t end = line.find('~', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::optional<CommandFields> SplitCommandLine(std::string_view line) {
    try {
        return CommandFields{std::string(LineField(line, 1)), std::string(LineField(line, 2)),
                             std::string(LineField(line, 3)), std::string(LineField(line, 4)),
                             std::string(LineField(line, 5))};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace domira
