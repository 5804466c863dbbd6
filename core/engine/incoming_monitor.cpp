#include "core/engine/incoming_monitor.h"

#include "core/drivers/result_code.h"
#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "core/x10/numeric.h"
#include "platform/run_error.h"

namespace domira {

namespace {

const std::string DoneText = "Processing incoming transmission ...done";

std::string ErrorText(long number) {
    return "Incoming Transmission;Error " + SignedNumber(number);
}

} // namespace

void ServeIncoming(Domira& app) {
    std::string text;
    try {
        text = app.x10().serveIncoming();
    } catch (const RunError& e) {
        text = ErrorText(e.number());
    } catch (const std::exception&) {
        text = ErrorText(Internal);
    }
    if (text.empty())
        return;
    app.status.setPanel(1, DoneText);
    if (app.incomingObserver && app.incomingObserver->onText)
        app.incomingObserver->onText(text);
    if (app.state.LogIncomingTransmissions) {
        app.status.setLabel(text);
        app.transmissionLog.write(InterfaceSource(app.state.InterfaceType), text);
    }
}

} // namespace domira
