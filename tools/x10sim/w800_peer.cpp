#include "tools/x10sim/w800_peer.h"

#include "tools/x10sim/rf_commands.h"

namespace domira::x10sim {

namespace {
// Asked F0 29 after the port is opened, the receiver answers 29.
constexpr std::uint8_t HelloFirst = 0xF0;
constexpr std::uint8_t HelloSecond = 0x29;
} // namespace

void W800Peer::receive(std::uint8_t byte) {
    ctx_.log.line("rx " + hexBytes({byte}));
    if (helloStarted_ && byte == HelloSecond)
        ctx_.wire.answer({{HelloSecond}, {}});
    helloStarted_ = byte == HelloFirst;
}

bool W800Peer::command(const Words& words, std::string& error) {
    auto t = parseRfCommand(words, error);
    if (!t)
        return false;
    if (!error.empty())
        return true;
    // The four bytes as they were on the air, as the receiver passes them on.
    ctx_.log.line("rf " + t->text);
    ctx_.wire.send(Bytes(t->bytes.begin(), t->bytes.end()));
    return true;
}

} // namespace domira::x10sim
