#include "core/drivers/cm17a/cm17a_interface.h"

#include "core/drivers/sent_events.h"
#include "core/drivers/x10rf/rf_command.h"
#include "platform/run_error.h"

namespace domira {

void Cm17aInterface::setLines(const cm17a::Lines& lines) {
    session_.port().setModemLines(lines.dtr, lines.rts);
}

// A plain sleep: the states of one frame are too short to let events run between them.
void Cm17aInterface::hold(const cm17a::Lines& lines, int ms) {
    setLines(lines);
    session_.clock().sleepMs(ms);
}

void Cm17aInterface::open() {
    const bool wasOpen = session_.isOpen();
    session_.open();
    if (wasOpen || !session_.isOpen())
        return;
    try {
        hold(cm17a::Off, cm17a::ResetMs);
        hold(cm17a::Standby, cm17a::PowerUpMs);
    } catch (const RunError&) {
        // The command that follows meets the port's error and ends with it.
    }
}

Result Cm17aInterface::send(const X10Command& c) {
    auto command = RfCommandOf(c.house, c.unit, c.function);
    auto frame = command ? cm17a::FrameOf(*command) : std::nullopt;
    if (!frame)
        return ReplyIncomplete;
    const std::vector<cm17a::Lines> states = cm17a::LineSequence(*frame);
    try {
        open();
        for (int burst = 0; burst < cm17a::Bursts; ++burst) {
            if (burst > 0)
                session_.waitWithEvents(cm17a::BurstGapMs);
            for (const cm17a::Lines& lines : states)
                hold(lines, cm17a::StateMs);
        }
    } catch (const RunError& e) {
        return Result::RunTimeError(e);
    }
    if (events.sent)
        for (const PowerLineEvent& e : Cm11aSentEvents(c))
            events.sent(e);
    return Ok;
}

} // namespace domira
