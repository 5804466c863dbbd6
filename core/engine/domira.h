#pragma once

#include "core/commands/user_commands.h"
#include "core/engine/command_queue.h"
#include "core/engine/interface_ops.h"
#include "core/engine/service_loop.h"
#include "core/engine/state.h"
#include "core/engine/status_board.h"
#include "core/engine/transmission_log.h"
#include "core/interfaces/incoming_monitor.h"
#include "core/interfaces/serial_link_state.h"
#include "core/modules/module_state.h"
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
    SerialLinkState link;
    ModuleState modules;

    // Armed by EXIT and its kin: checks every few seconds whether the queue has drained.
    std::unique_ptr<Timer> exitTimer;
    bool terminationPending() const { return exitTimer->period() > 0; }

    // Run by the exit sequence before the settings are saved, in the order added.
    std::vector<std::function<void()>> beforeExit;

    // Told whether the interface answered, after each exchange that shows it: false after a
    // port problem or no response, true after a success.
    std::vector<std::function<void(bool answered)>> interfaceObservers;
    void interfaceAnswered(int resultCode);

    // The check mark of the tray's "Suspend" entry.
    bool suspendChecked = false;

    // Configuration window position in twips, kept up to date by the window.
    int windowLeft = DesignLeft;
    int windowTop = DesignTop;

    // The interface operations; the real set unless a test put a double here.
    InterfaceOps* ops = nullptr;
    // Told what the incoming monitor decoded: the module table and the traffic observers,
    // unless a test put another observer here.
    IncomingObserver* incomingObserver = &incomingToModules_;

private:
    IncomingObserver incomingToModules_;
};

} // namespace domira
