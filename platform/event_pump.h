#pragma once

#include <functional>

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
    // Runs fn from the event loop after the events pending now; never inside this call.
    virtual void post(std::function<void()> fn) = 0;
};

} // namespace domira
