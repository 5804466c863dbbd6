#include "tools/x10sim/simulator.h"

#include "tools/x10sim/cm11a_peer.h"
#include "tools/x10sim/cp290_peer.h"
#include "tools/x10sim/mr26a_peer.h"
#include "tools/x10sim/w800_peer.h"

namespace domira::x10sim {

namespace {

std::unique_ptr<Peer> makePeer(Model model, SimContext& ctx) {
    if (model == Model::Cp290)
        return std::make_unique<Cp290Peer>(ctx);
    if (model == Model::W800rf32)
        return std::make_unique<W800Peer>(ctx);
    if (model == Model::Mr26a)
        return std::make_unique<Mr26aPeer>(ctx);
    return std::make_unique<Cm11aPeer>(ctx, model == Model::Cp10a);
}

} // namespace

Simulator::Simulator(const Options& options, int masterFd, EventLog& log)
    : faults_(options.faults), modules_(log),
      wire_(masterFd, log, scheduler_, faults_), ctx_{log,           scheduler_,         wire_,
                                                      clock_,        modules_,           faults_,
                                                      options.house, options.cp10aStatus},
      peer_(makePeer(options.model, ctx_)), console_(ctx_, *peer_, faults_) {
    for (const KindSetting& k : options.kinds)
        modules_.setKind(k);
    if (options.clock) {
        int h = 0, m = 0, s = 0;
        parseTimeOfDay(*options.clock, h, m, s);
        clock_.setTimeOfDay(h, m, s);
        peer_->clockChanged();
    }
}

void Simulator::fromDomira(const Bytes& bytes) {
    if (faults_.echo)
        wire_.echo(bytes);
    for (std::uint8_t b : bytes)
        peer_->receive(b);
    peer_->releaseDeferred();
}

void Simulator::commandLine(const std::string& line) {
    console_.line(line);
    peer_->releaseDeferred();
}

void Simulator::runTimers() {
    scheduler_.runDue(SteadyClock::now());
    peer_->releaseDeferred();
}

} // namespace domira::x10sim
