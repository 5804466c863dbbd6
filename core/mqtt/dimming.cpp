#include "core/mqtt/dimming.h"

#include "core/modules/levels.h"

#include <algorithm>

namespace domira::mqtt {

namespace {

std::string Command(X10Address a, const std::string& function) {
    return std::string(1, a.house) + "," + std::to_string(a.unit) + "," + function;
}

// The level field of DIM and BRIGHTEN is the number of steps plus one.
std::string StepCommand(X10Address a, const char* function, int steps) {
    return Command(a, std::string(function) + "," + std::to_string(steps + 1));
}

} // namespace

// As the command builder shows them: level 1 is 0 %, level 16 is 100 %, evenly between.
int Cp290LevelPercent(int level) {
    return LevelOfCP290(level - 1);
}

int NearestCp290Level(int percent) {
    return CP290FieldOfLevel(percent) + 1;
}

std::vector<std::string> CommandsFor(const ModuleView& module, const SetRequest& request,
                                     DimScheme scheme) {
    X10Address a = module.address;
    bool dimmable = KindOf(module.type).dims && request.brightness;
    if (!request.on || (dimmable && *request.brightness == 0))
        return {Command(a, "OFF")};
    if (!dimmable)
        return {Command(a, "ON")};
    int wanted = *request.brightness;
    if (scheme == DimScheme::Levels16)
        return {Command(a, "DIM," + std::to_string(NearestCp290Level(wanted)))};

    std::vector<std::string> commands;
    // Counted on the table's finer level, so that small heard dims are not lost to rounding.
    int from = module.fineLevel >= 0 ? module.fineLevel
               : module.level >= 0   ? LevelOfPercent(module.level)
                                     : -1;
    if (module.state == ModuleState::Unknown || (module.state == ModuleState::On && from < 0)) {
        commands = {Command(a, "ON"), StepCommand(a, "BRIGHTEN", DimStepsFullToOff)};
        from = FullLevel;
    } else if (module.state == ModuleState::Off) {
        from = KindOf(module.type).resumesLevel && module.onFineLevel >= 0 ? module.onFineLevel
                                                                           : FullLevel;
    }
    // A brightness above 0 never dims to the floor: the lowest the hub gets is one dim above it.
    int steps = std::max(1, StepsOfLevel(wanted)) - StepsOfAmount(from);
    if (steps < 0)
        commands.push_back(StepCommand(a, "DIM", -steps));
    else if (steps > 0)
        commands.push_back(StepCommand(a, "BRIGHTEN", steps));
    else if (module.state == ModuleState::Off)
        commands = {Command(a, "ON"), StepCommand(a, "BRIGHTEN", DimStepsFullToOff)};
    return commands;
}

} // namespace domira::mqtt
