#include "core/engine/rf_receiver.h"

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
    : app_(app), port_(port), receiver_(port, app.platform.pump, app.platform.clock) {}

RfReceiver::~RfReceiver() {
    port_.onBytesArrived = nullptr;
}

bool RfReceiver::start(const RfReceiverSettings& s) {
    if (s.receiver.empty())
        return false;
    auto say = [this](const std::string& text) {
        app_.transmissionLog.write(LogSource::RfReceiver, text);
    };
    std::string model = AsciiUpper(s.receiver);
    if (model != "W800RF32A" && model != "W800RF32") {
        say("RF receiver " + s.receiver + " is not one Domira knows (W800RF32A)");
        return false;
    }
    if (s.port.empty()) {
        say("RF receiver: no Port in [RF]");
        return false;
    }
    try {
        port_.setSettings(W800rf32Receiver::LineSettings);
        port_.open();
    } catch (const RunError& e) {
        say("RF receiver could not be opened: " + e.description());
        return false;
    }
    running_ = true;
    // The answer to the hello is read by the hello, not served as a message.
    say(receiver_.hello() ? "RF receiver W800RF32A on " + s.port
                          : "RF receiver on " + s.port + " did not answer; listening anyway");
    port_.onBytesArrived = [this] {
        if (servePosted_)
            return;
        servePosted_ = true;
        app_.platform.pump.post([this] {
            servePosted_ = false;
            serve();
        });
    };
    serve();
    return true;
}

void RfReceiver::serve() {
    std::vector<HeardReport> heard;
    try {
        heard = receiver_.serve();
    } catch (const RunError& e) {
        app_.transmissionLog.write(LogSource::RfReceiver,
                                   "Incoming Transmission;Error " + std::to_string(e.number()));
        return;
    }
    for (const HeardReport& h : heard) {
        if (app_.incomingObserver && app_.incomingObserver->onText)
            app_.incomingObserver->onText(h.text);
        if (app_.state.LogIncomingTransmissions) {
            app_.status.setLabel(h.text);
            app_.transmissionLog.write(LogSource::RfReceiver, h.text);
        }
        if (h.rf)
            app_.RfHeard(*h.rf, false);
    }
}

} // namespace domira
