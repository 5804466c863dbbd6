#pragma once

#include "core/commands/user_commands.h"
#include "core/drivers/interface_factory.h"
#include "core/drivers/x10_interface.h"
#include "core/engine/command_queue.h"
#include "core/engine/incoming_monitor.h"
#include "core/engine/line_budget.h"
#include "core/engine/service_loop.h"
#include "core/engine/status_board.h"
#include "core/engine/transmission_log.h"
#include "core/modules/module_state.h"
#include "core/settings/state.h"
#include "platform/platform.h"

#include <functional>
#include <memory>
#include <vector>

namespace domira {

// The application: its settings and the parts that own the rest. One instance, made by main()
// and passed by reference; every test builds its own on the fake platform.
struct Domira {
    explicit Domira(Platform& platform);
    ~Domira();
    Domira(const Domira&) = delete;
    Domira& operator=(const Domira&) = delete;

    Platform& platform;
    State state;
    StatusBoard status;
    CommandQueue commandQueue;
    ServiceLoop serviceLoop;
    UserCommands userCommands;
    TransmissionLog transmissionLog;
    // What the program keeps of its interface across drivers: the port problem, what a status
    // read taught.
    InterfaceMemory link;
    ModuleState modules;

    // Armed by EXIT and its kin: checks every few seconds whether the queue has drained.
    std::unique_ptr<Timer> exitTimer;
    bool terminationPending() const { return exitTimer->period() > 0; }

    // Run by the exit sequence before the settings are saved, in the order added.
    std::vector<std::function<void()>> beforeExit;

    // Told whether the interface answered, after each exchange that shows it: false after a
    // port problem or no response, true after a success.
    std::vector<std::function<void(bool answered)>> interfaceObservers;
    void interfaceAnswered(const Result& result);
    // What the interface puts on the line for a command waits while the command runs, and
    // reaches the module table once its outcome is told: the interface's availability first,
    // then the modules it changed.
    void holdSentTraffic() { holdSent_ = true; }
    void releaseSentTraffic();

    // The check mark of the tray's "Suspend" entry.
    bool suspendChecked = false;

    // The current X10 interface, of the Interface setting's model: made on first use, and made
    // anew when the setting names another model.
    X10Interface& x10();
    // Makes the drivers: the real factory unless a test put another here (before first use).
    using InterfaceMaker =
        std::function<std::unique_ptr<X10Interface>(const InterfaceTraits&, const DriverContext&)>;
    InterfaceMaker makeInterface = MakeInterface;
    // Told what the incoming monitor decoded: the module table and the traffic observers,
    // unless a test put another observer here.
    IncomingObserver* incomingObserver = &incomingToModules_;
    // An RF message from any receiver: the security devices, and a remote's button for the hub.
    void RfHeard(const rf::RfMessage& message, bool onPowerLine);
    // Logs a heard transmission's text. What Domira cannot place (bytes no decoder knows, a
    // security id not in [Modules]) anyone's transmitter may send without end, so those lines
    // are rate-limited: the first few of each window, then how many were left out.
    void logHeard(LogSource source, const std::string& text);
    static constexpr int NoiseLinesPerWindow = 10;
    static constexpr int NoiseWindowMs = 10000;

private:
    void replaceInterface(const InterfaceTraits& traits);

    IncomingObserver incomingToModules_;
    bool holdSent_ = false;
    std::vector<PowerLineEvent> heldSent_;
    DriverContext driverContext_;
    std::unique_ptr<X10Interface> interface_;
    LogSource noiseSource_ = LogSource::Program;
    LineBudget noiseLines_;
};

} // namespace domira
