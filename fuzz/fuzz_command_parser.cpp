// Any text through the splitter and the parser, for every interface kind.
#include "core/x10/command_line.h"
#include "core/x10/command_parser.h"
#include "core/x10/numeric.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int16_t kind : {0, 1, 2}) {
        int16_t rc = 0, house = 0, unit = 0, cmd = 0, level = 0;
        domira::ParseX10Command(text, rc, kind, house, unit, cmd, level);
        if (rc == 0 &&
            (house < 0 || house > 15 || unit < -1 || unit > 15 || level < -1 || level > 22))
            __builtin_trap();
    }
    domira::CommandFields fields;
    domira::SplitCommandLine(text, fields);
    domira::NumericValue(text);
    return 0;
}
