/*
 * Runs Qt events on request, waits for them, and queues functions for later.
 */
#pragma once

#include "platform/event_pump.h"

namespace domira {

class QtEventPump : public EventPump {
public:
    void processEvents() override;
    void waitForEvents(int maxMs) override;
    void post(std::function<void()> fn) override;
};

} // namespace domira
