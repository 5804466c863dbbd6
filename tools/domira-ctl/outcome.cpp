#include "tools/domira-ctl/outcome.h"

#include "core/engine/command_interface.h"
#include "core/engine/command_processor.h"

#include <algorithm>

namespace domira::ctl {

namespace {

// The directives whose outcome is not named after them.
std::string OutcomeName(const std::string& directive) {
    if (directive == "REFRESHCLOCK")
        return "Clock Refresh";
    if (directive == "SYNC")
        return "Synchronize Interface Clock to PC Clock";
    if (directive == "SYNCPC")
        return "Domira ~ Synchronize PC Clock to Interface Clock";
    if (directive == "UPLOADSCHEDULE")
        return "Upload Schedule";
    return directive;
}

} // namespace

Expected ExpectedOutcome(const std::string& command) {
    std::string text = UpperCommand(command);
    const Directive* directive = FindDirective(text);
    Expected e{AcceptedText(text), {}, directive && directive->onArrival};
    if (text.find(',') != std::string::npos) {
        std::replace(text.begin(), text.end(), ',', '~');
        e.prefix = "~" + text + ";";
    } else {
        // The upload's outcome tells what it stored before the semicolon.
        e.prefix = OutcomeName(text) + (text == "UPLOADSCHEDULE" ? "" : ";");
    }
    return e;
}

bool RefusalText(const std::string& text) {
    return text == ShutdownIgnoredText || text == NoCommandText;
}

} // namespace domira::ctl
