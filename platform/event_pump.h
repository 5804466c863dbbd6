#pragma once

namespace domira {

// Dispatches window, timer, tray and bus events while a driver waits for reply bytes.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Handle the events that are pending now; never blocks.
    virtual void processEvents() = 0;
    // Block until at least one event has been handled (received serial data counts) or maxMs
    // milliseconds have passed. Never spins.
    virtual void waitForEvents(int maxMs) = 0;
};

} // namespace domira
