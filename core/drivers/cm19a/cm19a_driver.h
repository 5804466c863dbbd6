#pragma once

#include "core/drivers/cm19a/cm19a_protocol.h"
#include "core/drivers/heard_report.h"
#include "core/drivers/result.h"
#include "core/drivers/usb/frame_exchange.h"

#include <optional>

namespace domira {

// The CM19A's work: its start-up after each open, RF commands (the transfer taken is the whole
// answer: it gives none), and the RF it reports.
class Cm19aDriver {
public:
    explicit Cm19aDriver(FrameExchange& frames) : frames_(frames) {}

    Result start();
    // An X10 command in the power line's numbering, sent over the air: ON and OFF of a unit,
    // DIM and BRIGHT of a house. Anything else (the house-wide functions, status, extended codes)
    // has no RF form: ReplyIncomplete, nothing sent.
    Result send(int house, int unit, int function);
    std::optional<HeardReport> serveOne();

private:
    FrameExchange& frames_;
};

} // namespace domira
