#include "tools/x10sim/mr26a_peer.h"

#include "tools/x10sim/rf_commands.h"

namespace domira::x10sim {

void Mr26aPeer::receive(std::uint8_t byte) {
    ctx_.log.line("rx " + hexBytes({byte}));
    ctx_.log.line("note the MR26A is asked nothing");
}

bool Mr26aPeer::command(const Words& words, std::string& error) {
    auto t = parseRfCommand(words, error);
    if (!t)
        return false;
    if (!error.empty())
        return true;
    // It hears the standard commands only; a security device's message is not one.
    if (!t->standard) {
        error = "the MR26A hears standard X10 RF commands only";
        return true;
    }
    ctx_.log.line("rf " + t->text);
    ctx_.wire.send({0xD5, 0xAA, t->bytes[0], t->bytes[2], 0xAD});
    return true;
}

} // namespace domira::x10sim
