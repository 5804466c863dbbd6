#pragma once

#include "core/engine/command_queue.h"
#include "core/engine/interface_ops.h"
#include "core/engine/state.h"
#include "core/engine/transmission_log.h"
#include "core/interfaces/response_buffer.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace domira {

struct IncomingObserver;

// The hidden main window: the state record and every list and value the program's routines share.
// One instance, owned by the application and passed by reference; tests build their own.
struct Domira {
    explicit Domira(Platform& platform);
    Domira(const Domira&) = delete;
    Domira& operator=(const Domira&) = delete;

    Platform& platform;
    State state;
    std::array<int16_t, 16> HouseCodeTable{};
    ResponseState link;

    CommandQueue lstCommandStack;
    std::vector<std::string> lstMenuItems;
    std::vector<std::string> lstBackupMenuItems;
    // Captions of mnuUserCommand, entry 0 first; rebuilt by CONFIG_Setup_Menu_Popup.
    std::vector<std::string> trayCaptions{"Your Command Here"};
    TransmissionLog lstLog;

    std::unique_ptr<Timer> Timer1; // pending termination
    std::unique_ptr<Timer> Timer2; // service loop
    bool LoopBusy = false;
    int32_t ClockRefreshElapsed = 0;
    bool mnuSuspendChecked = false;

    // Configuration window position in twips, kept up to date by the window.
    int windowLeft = DesignLeft;
    int windowTop = DesignTop;

    // The interface operations; the real set unless a test put a double here.
    InterfaceOps* ops = nullptr;
    // Told what the incoming monitor decoded; nobody when null.
    IncomingObserver* incomingObserver = nullptr;

    // Appends a line to the command queue. A full queue refuses it and says so in the label.
    bool enqueue(std::string line);

    void setPanel(int panel, std::string text);
    const std::string& panel(int panel) const { return panels_.at(panel - 1); }
    void setStatusLabel(std::string text);
    const std::string& statusLabel() const { return lblDDEStatus_; }
    // Told of every text the label takes, after the windows: the command interface's data link.
    std::vector<std::function<void(const std::string&)>> statusLabelObservers;

private:
    std::array<std::string, 3> panels_{"", "Interface Time:", "Comm 1"};
    std::string lblDDEStatus_;
};

inline const char* QueueFullText = "Domira ~ Command Queue is full; Command Ignored.";

} // namespace domira
