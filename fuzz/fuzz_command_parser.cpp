// Any text through the splitter and the parser, for every interface kind.
#include "core/x10/command_line.h"
#include "core/x10/command_parser.h"
#include "core/x10/numeric.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (domira::CommandSet set : {domira::CommandSet::Cp290, domira::CommandSet::Cm11a}) {
        std::optional<domira::X10Command> c = domira::ParseX10Command(text, set);
        if (c && (c->house < 0 || c->house > 15 || c->unit < -1 || c->unit > 15 || c->level < -1 ||
                  c->level > 22))
            __builtin_trap();
    }
    domira::SplitCommandLine(text);
    domira::NumericValue(text);
    return 0;
}
