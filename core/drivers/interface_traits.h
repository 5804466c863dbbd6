#pragma once

#include "core/x10/x10_command.h"
#include "platform/link.h"

#include <cstdint>
#include <span>
#include <string>

namespace domira {

// The models Domira drives; the Interface setting and the Options page's radio buttons keep this
// order, so a new model takes the next number.
enum InterfaceKind : int { CP290 = 0, CM11A = 1, CP10A = 2, CM15A = 3, CM19A = 4, CM17A = 5 };

// What one model of X10 interface is and can do. Everything outside a model's driver asks this
// row instead of testing the model.
struct InterfaceTraits {
    InterfaceKind kind;
    // The Interface setting's value, and the model's name in panels, labels and the log.
    const char* name;
    // The Options page's radio button and its tool tip.
    const char* optionCaption;
    const char* optionTip;
    // The link the driver asks the platform for (a name of linkname::), and its kind (a USB
    // interface is always heard; a serial one only on a port kept open).
    const std::string* linkName;
    LinkKind linkKind;
    // A serial link's line settings; empty for other links.
    const char* lineSettings;
    // A USB link's device, the descriptor's 16-bit ids; 0 for other links.
    uint16_t usbVendor;
    uint16_t usbProduct;
    // What it puts on the power line and the air, and what it hears of them. A model that hears
    // nothing is not watched for incoming traffic; a status request needs both power-line ones.
    bool sendsPowerLine;
    bool sendsRf;
    bool hearsPowerLine;
    bool hearsRf;
    // It keeps a clock of its own that Domira sets; clockReadable when Domira can read it back
    // (the clock panel shows only a clock that can be read).
    bool hasClock;
    bool clockReadable;
    // Its clock can be set only with values learnt from a status read (the monitored house code).
    bool clockNeedsStatus;
    // It polls the PC when it has heard traffic, and holds every command until that poll is
    // answered, so what it heard is served before each command.
    bool answersPolls;
    // The language of its commands.
    CommandSet commands;
    // The largest level a command may give: 15 absolute, or 22 dim steps.
    int levelMaximum;
};

// Every model, in InterfaceKind order.
std::span<const InterfaceTraits> AllInterfaceTraits();
// The row of a model; nullptr for a number that names none.
const InterfaceTraits* FindTraits(int kind);
// The row of a model by its name, case-insensitive ("cm11a"); nullptr when none has it.
const InterfaceTraits* FindTraitsByName(const std::string& name);
// The row of a model; a number that names none reads as the CP290, the default model.
const InterfaceTraits& TraitsOf(int kind);

// Whether it hears anything at all, so that there is incoming traffic to watch for.
inline bool HearsAnything(const InterfaceTraits& t) {
    return t.hearsPowerLine || t.hearsRf;
}
// Whether its commands go over the air only, so that only what RF can say can be sent.
inline bool SendsOnlyRf(const InterfaceTraits& t) {
    return t.sendsRf && !t.sendsPowerLine;
}

} // namespace domira
