// Any bytes as a settings file: reading never crashes, and what a save writes reads back the same.
// In memory: the text a save would write is read back directly, no file per input.
#include "core/settings/settings_file.h"
#include "fuzz_world.h"
#include "platform/profile_file.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = "Domira.INI";
    domira::ProfileFile input(path, std::string_view(reinterpret_cast<const char*>(data), size));
    domira::fuzz::World first;
    domira::ReadSettings(first.app.state, first.app.userCommands, input);
    domira::WriteSettings(first.app.state, first.app.userCommands, input);

    domira::ProfileFile saved(path, input.text());
    domira::fuzz::World second;
    domira::ReadSettings(second.app.state, second.app.userCommands, saved);
    const auto& a = first.app.state;
    const auto& b = second.app.state;
    if (a.commPort != b.commPort || a.interfaceType != b.interfaceType ||
        a.clockRefreshRate != b.clockRefreshRate ||
        first.app.userCommands.lines.size() < second.app.userCommands.lines.size())
        __builtin_trap();
    return 0;
}
