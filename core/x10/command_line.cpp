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

void SplitCommandLine(std::string_view CmdString, int16_t& rc, std::string& Desc,
                      std::string& House, std::string& Unit, std::string& Cmd, std::string& Level) {
    rc = 0;
    try {
        Desc = LineField(CmdString, 1);
        House = LineField(CmdString, 2);
        Unit = LineField(CmdString, 3);
        Cmd = LineField(CmdString, 4);
        Level = LineField(CmdString, 5);
    } catch (...) {
        rc = -1;
    }
}

bool SplitCommandLine(std::string_view line, CommandFields& f) {
    int16_t rc = 0;
    SplitCommandLine(line, rc, f.Desc, f.House, f.Unit, f.Cmd, f.Level);
    return rc == 0;
}

} // namespace domira
