#include "core/engine/incoming_monitor.h"

#include "core/drivers/result.h"
#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "platform/run_error.h"

namespace domira {

namespace {

const std::string DoneText = "Processing incoming transmission ...done";

std::string ErrorText(const Result& result) {
    return "Incoming Transmission" + ResultSuffix(result);
}

} // namespace

void ServeIncoming(Domira& app) {
    std::string text;
    try {
        // A power-fail poll sets the clock, which a stored schedule keeps in standard time.
        if (!app.storedSchedule.empty())
            UpdateInterfaceClockOffset(app);
        text = app.x10().serveIncoming();
    } catch (const RunError& e) {
        text = ErrorText(Result::RunTimeError(e));
    } catch (const std::exception&) {
        text = ErrorText(Internal);
    }
    if (text.empty())
        return;
    app.status.setPanel(1, DoneText);
    if (app.incomingObserver && app.incomingObserver->onText)
        app.incomingObserver->onText(text);
    if (app.state.logIncomingTransmissions) {
        app.status.setLabel(text);
        LogSource source = InterfaceSource(app.state.interfaceType);
        // What an RF transceiver hears is anyone's to send: its noise is rate-limited.
        if (app.x10().traits().hearsRf)
            app.logHeard(source, text);
        else
            app.transmissionLog.write(source, text);
    }
}

} // namespace domira
