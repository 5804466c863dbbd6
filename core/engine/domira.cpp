#include "core/engine/domira.h"

#include "core/drivers/result.h"

namespace domira {

Domira::Domira(Platform& p)
    : platform(p), boxes(p.ui), status(p.ui), commandQueue(status), serviceLoop(p.timers, p.clock),
      transmissionLog(p.clock, status, p.ui), modules(p.timers, p.clock),
      exitTimer(p.timers.createTimer()), driverContext_{p.links,
                                                        p.clock,
                                                        p.pump,
                                                        boxes,
                                                        [this] {
                                                            return DriverSettings{
                                                                state.commPort, state.waitTime,
                                                                state.shortWait, state.longWait,
                                                                state.rfRelay};
                                                        },
                                                        link},
      noiseLines_(p.timers, NoiseLinesPerWindow, NoiseWindowMs, "Heard: ",
                  [this](const std::string& line) { transmissionLog.write(noiseSource_, line); }) {
    incomingToModules_.onTraffic = [this](const PowerLineEvent& e) { modules.table().heard(e); };
    incomingToModules_.onText = [this](const std::string& text) {
        status.reportTraffic("heard", text);
    };
    commandQueue.onAppended = [this] { RequestPromptTick(*this); };
    // A port problem is a device that cannot answer, whoever found it and however idle the
    // program is.
    link.portError.onChange = [this](int number) {
        if (number > 0)
            tellAnswered(false);
    };
    // Told once, when the flag first shows, not at every message of a sensor that keeps sending.
    modules.rfDevices().onLowBattery = [this](const RfDeviceState& d) {
        transmissionLog.write(LogSource::Program,
                              d.address() + " " + d.device.name + ": low battery");
    };
}

Domira::~Domira() = default;

void Domira::RfHeard(const rf::RfMessage& m, bool onPowerLine) {
    modules.rfDevices().heard(m);
    // A remote's button that stayed in the air is an event for the hub's triggers, no state.
    if (m.kind != rf::RfMessage::Kind::Standard || onPowerLine || !modules.table().onFunctionHeard)
        return;
    static constexpr int Functions[] = {x10::On, x10::Off, x10::Dim, x10::Bright};
    const rf::StandardCommand& c = m.standard;
    modules.table().onFunctionHeard(c.house, c.unit > 0 ? c.unit - 1 : -1,
                                    Functions[static_cast<int>(c.function)]);
}

void Domira::logHeard(LogSource source, const std::string& text) {
    bool noise = text.rfind("Undecoded transmission", 0) == 0;
    if (text.rfind("RF~S", 0) == 0 && text.size() > 7 && text[6] == '~') {
        auto id = rf::ParseSecurityAddress(text.substr(3, 3));
        noise = id && !modules.rfDevices().find(*id);
    }
    if (!noise) {
        transmissionLog.write(source, text);
        return;
    }
    noiseSource_ = source;
    noiseLines_.write(text);
}

X10Interface& Domira::x10() {
    const InterfaceTraits& wanted = TraitsOf(state.interfaceType);
    if (!interface_ || &interface_->traits() != &wanted)
        replaceInterface(wanted);
    return *interface_;
}

void Domira::replaceInterface(const InterfaceTraits& traits) {
    // The old driver lets go of the link before the new one takes it.
    interface_.reset();
    interface_ = makeInterface(traits, driverContext_);
    interface_->onIncoming = [this] { IncomingArrived(*this); };
    interface_->events.heard = [this](const PowerLineEvent& e) {
        if (incomingObserver && incomingObserver->onTraffic)
            incomingObserver->onTraffic(e);
    };
    interface_->events.sent = [this](const PowerLineEvent& e) {
        if (holdSent_)
            heldSent_.push_back(e);
        else
            modules.table().sent(e);
    };
    interface_->events.rf = [this](const rf::RfMessage& m, bool onPowerLine) {
        RfHeard(m, onPowerLine);
    };
    interface_->events.progress = [this](const std::string& text) { status.setPanel(1, text); };
    interface_->events.answered = [this] { tellAnswered(true); };
    interface_->events.storedMacro = [this](int address) { return StoredMacroRun(*this, address); };
}

void Domira::releaseSentTraffic() {
    holdSent_ = false;
    std::vector<PowerLineEvent> held;
    held.swap(heldSent_);
    for (const PowerLineEvent& e : held)
        modules.table().sent(e);
}

void Domira::interfaceAnswered(const Result& result) {
    // Other failures (a refused command, a bad checksum) say nothing of whether it answers.
    if (result != Ok && result != NoResponse && result != PortProblem)
        return;
    tellAnswered(result == Ok);
}

void Domira::tellAnswered(bool answered) {
    interfaceAnswers = answered;
    for (const auto& observer : interfaceObservers)
        observer(answered);
}

} // namespace domira
