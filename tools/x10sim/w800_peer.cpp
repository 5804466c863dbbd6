#include "tools/x10sim/w800_peer.h"

#include "core/drivers/w800rf32/w800rf32_protocol.h"
#include "tools/x10sim/rf_commands.h"

namespace domira::x10sim {

void W800Peer::receive(std::uint8_t byte) {
    ctx_.log.line("rx " + hexBytes({byte}));
    if (helloStarted_ && byte == w800rf32::Hello[1]) {
        ctx_.wire.answer({{w800rf32::HelloAnswer}, {}});
    }
    helloStarted_ = byte == w800rf32::Hello[0];
}

bool W800Peer::command(const Words& words, std::string& error) {
    auto t = parseRfCommand(words, error);
    if (!t)
        return false;
    if (!error.empty())
        return true;
    auto wire = w800rf32::Wire(t->bytes);
    ctx_.log.line("rf " + t->text);
    ctx_.wire.send(Bytes(wire.begin(), wire.end()));
    return true;
}

} // namespace domira::x10sim
