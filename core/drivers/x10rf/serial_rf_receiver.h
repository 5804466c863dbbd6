#pragma once

#include "core/drivers/x10rf/rf_served.h"

namespace domira {

// An RF receiver on a serial port of its own, beside whatever interface drives the power line:
// it only listens. The program opens its port with lineSettings(), says hello once, and serves
// what arrives; each model cuts its own byte stream into messages.
class SerialRfReceiver {
public:
    virtual ~SerialRfReceiver() = default;

    // The model's name as [RF] Receiver gives it and the log says it.
    virtual const char* name() const = 0;
    virtual const char* lineSettings() const = 0;
    // Asks the receiver to show it is there, right after opening; true when it answered (a
    // model that has no such question answers true).
    virtual bool hello() = 0;
    // The messages in what has arrived, reading at most maxBytes; throws the port's RunError.
    virtual RfServed serve(int maxBytes) = 0;
    // The port was opened afresh: nothing held from before belongs to what comes.
    virtual void reset() = 0;
};

} // namespace domira
