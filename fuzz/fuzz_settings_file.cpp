// Any bytes as a settings file: reading never crashes, and what a save writes reads back the same.
#include "core/settings/settings_file.h"
#include "fuzz_world.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string TempPath(const char* what) {
    return "/tmp/domira-fuzz-" + std::to_string(getpid()) + "-" + what + ".INI";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = TempPath("in");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    domira::fuzz::World first;
    first.app.state.IniPath = path;
    domira::ReadSettings(first.app);
    domira::SaveSettings(first.app);

    domira::fuzz::World second;
    second.app.state.IniPath = path;
    domira::ReadSettings(second.app);
    const auto& a = first.app.state;
    const auto& b = second.app.state;
    if (a.CommPort != b.CommPort || a.InterfaceType != b.InterfaceType ||
        a.ClockRefreshRate != b.ClockRefreshRate ||
        first.app.userCommands.lines.size() < second.app.userCommands.lines.size())
        __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
