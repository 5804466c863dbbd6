#pragma once

#include "core/mqtt/module_view.h"
#include "core/mqtt/payloads.h"

#include <string>
#include <vector>

namespace domira::mqtt {

enum class DimScheme {
    Steps22,  // CM11A and CP10A: relative DIM and BRIGHTEN, 22 steps from full to off
    Levels16, // CP290: DIM sets one of 16 absolute levels
};

// The CP290's absolute level 1..16 (the level field of its DIM) as a brightness 0..100 %, and
// the level nearest to a brightness.
int Cp290LevelPercent(int level);
int NearestCp290Level(int percent);

// The commands, in the form a bus client sends them ("A,1,DIM,14"), that bring the module from
// its tracked state to what the request asks. Relative dimming counts the steps between the
// tracked and the wanted level; a light that is off dims from where an ON would bring it (full,
// or its last level for a kind that resumes), and one whose state or level is unknown is first
// brightened to full. A brightness above 0 never goes below one dim above the floor. Empty when the
// light is already as near as the steps allow.
std::vector<std::string> CommandsFor(const ModuleView& module, const SetRequest& request,
                                     DimScheme scheme);

} // namespace domira::mqtt
