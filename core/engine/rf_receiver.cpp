#include "core/engine/rf_receiver.h"

#include "core/drivers/mr26a/mr26a_receiver.h"
#include "core/drivers/w800rf32/w800rf32_receiver.h"
#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "core/x10/text_case.h"
#include "platform/profile_file.h"
#include "platform/run_error.h"

namespace domira {

RfReceiverSettings ReadRfReceiverSettings(const std::string& iniPath) {
    ProfileFile file(iniPath);
    return {file.read("RF", "Receiver").value_or(""), file.read("RF", "Port").value_or("")};
}

RfReceiver::RfReceiver(Domira& app, SerialPort& port)
    : app_(app), port_(port), watch_(app.platform.timers.createTimer()) {
    watch_->onTick = [this] { watch(); };
}

RfReceiver::~RfReceiver() {
    port_.onBytesArrived = nullptr;
}

void RfReceiver::say(const std::string& text) {
    app_.transmissionLog.write(LogSource::RfReceiver, text);
}

bool RfReceiver::start(const RfReceiverSettings& s) {
    if (s.receiver.empty())
        return false;
    std::string model = AsciiUpper(s.receiver);
    if (model == "W800RF32A" || model == "W800RF32")
        receiver_ =
            std::make_unique<W800rf32Receiver>(port_, app_.platform.pump, app_.platform.clock);
    else if (model == "MR26A" || model == "MR26")
        receiver_ = std::make_unique<Mr26aReceiver>(port_, app_.platform.clock);
    if (!receiver_) {
        say("RF receiver " + s.receiver + " is not one Domira knows (W800RF32A, MR26A)");
        return false;
    }
    if (s.port.empty()) {
        say("RF receiver: no Port in [RF]");
        return false;
    }
    device_ = s.port;
    running_ = true;
    watch_->setPeriod(WatchMs);
    try {
        port_.setSettings(receiver_->lineSettings());
        port_.open();
        // The answer to the hello is read by the hello, not served as a message: what arrives
        // is served only after it.
        say(receiver_->hello() ? std::string("RF receiver ") + receiver_->name() + " on " + s.port
                               : "RF receiver on " + s.port + " did not answer; listening anyway");
    } catch (const RunError& e) {
        port_.onBytesArrived = [this] { postServe(); };
        lose(e, true);
        return true;
    }
    port_.onBytesArrived = [this] { postServe(); };
    serve();
    return true;
}

void RfReceiver::postServe() {
    if (servePosted_)
        return;
    servePosted_ = true;
    app_.platform.pump.post([this] {
        servePosted_ = false;
        serve();
    });
}

// Once a second: a port that went away without a call meeting it is noticed, and a lost one is
// tried again.
void RfReceiver::watch() {
    if (!running_)
        return;
    if (!lost_) {
        if (!port_.isOpen()) {
            lose(RunError(errnum::DeviceLost,
                          "the serial device " + device_ + " was disconnected or failed"));
            return;
        }
        // Asked, a port whose device failed says so.
        try {
            if (port_.waitingCount() > 0)
                postServe();
        } catch (const RunError& e) {
            lose(e);
        }
        return;
    }
    if (!open())
        return;
    std::string text =
        std::string("RF receiver ") + receiver_->name() + " on " + device_ + " is back";
    say(text);
    app_.status.setLabel(text);
    if (app_.link.portError == 0)
        for (const auto& observer : app_.interfaceObservers)
            observer(true);
    serve();
}

bool RfReceiver::open() {
    try {
        port_.close();
        port_.setSettings(receiver_->lineSettings());
        port_.open();
    } catch (const RunError&) {
        return false; // still away: said when it was lost
    }
    lost_ = false;
    receiver_->reset();
    repeats_.reset();
    return true;
}

void RfReceiver::lose(const RunError& e, bool atStart) {
    if (lost_)
        return;
    lost_ = true;
    servePosted_ = false;
    // Let go of the node, so that the adapter comes back at the same name.
    try {
        port_.close();
    } catch (const RunError&) {
    }
    std::string text = std::string("RF receiver ") + receiver_->name() + " on " + device_ +
                       (atStart ? " could not be opened (" : " lost (") + e.description() +
                       "), trying again every second;Error " + std::to_string(e.number());
    say(text);
    app_.status.setLabel(text);
    for (const auto& observer : app_.interfaceObservers)
        observer(false);
}

void RfReceiver::serve() {
    if (!running_ || lost_)
        return;
    RfServed served;
    try {
        served = receiver_->serve(PassBytes);
    } catch (const RunError& e) {
        lose(e);
        return;
    }
    const int64_t now = app_.platform.clock.monotonicMs();
    for (const HeardReport& h : served.heard) {
        if (h.rf && repeats_.repeat(*h.rf, now))
            continue;
        if (app_.incomingObserver && app_.incomingObserver->onText)
            app_.incomingObserver->onText(h.text);
        if (app_.state.logIncomingTransmissions) {
            app_.status.setLabel(h.text);
            app_.logHeard(LogSource::RfReceiver, h.text);
        }
        if (h.rf)
            app_.RfHeard(*h.rf, false);
    }
    if (served.dropped > 0 && app_.state.logIncomingTransmissions) {
        std::string text = rf::UndecodedText(served.droppedSample);
        if (served.dropped > RfServed::SampleBytes)
            text += " (" + std::to_string(served.dropped) + " bytes dropped)";
        app_.logHeard(LogSource::RfReceiver, text);
    }
    // A flood is served a slice at a time, the rest on the next turn of the loop.
    if (served.more)
        postServe();
}

} // namespace domira
