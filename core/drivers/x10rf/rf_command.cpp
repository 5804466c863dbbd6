#include "core/drivers/x10rf/rf_command.h"

#include "core/x10/x10_command.h"

namespace domira {

std::optional<rf::StandardCommand> RfCommandOf(int house, int unit, int function) {
    if (house < 0 || house > 15)
        return std::nullopt;
    auto h = static_cast<int>(house);
    switch (function) {
    case x10::On:
    case x10::Off:
        return rf::StandardCommand{h, static_cast<int>((unit < 0 ? 0 : unit) + 1),
                                   function == x10::On ? rf::RfFunction::On : rf::RfFunction::Off};
    case x10::Dim:
        return rf::StandardCommand{h, 0, rf::RfFunction::Dim};
    case x10::Bright:
        return rf::StandardCommand{h, 0, rf::RfFunction::Bright};
    default:
        return std::nullopt;
    }
}

} // namespace domira
