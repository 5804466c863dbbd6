#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/x10sim/faults.h"
#include "tools/x10sim/modules.h"

namespace domira::x10sim {

enum class Model { Cm11a, Cp10a, Cp290, Cm15a, Cm19a, W800rf32, Cm17a, Mr26a };

// The models on the simulated USB socket rather than a pseudo-terminal.
inline bool isUsb(Model m) {
    return m == Model::Cm15a || m == Model::Cm19a;
}
// The CM17A: only modem lines, on a socket of their own.
inline bool isLinesOnly(Model m) {
    return m == Model::Cm17a;
}

struct Options {
    Model model = Model::Cm11a;
    std::string link; // symlink to the slave device, empty for none
    Faults faults;
    int house = 0; // monitored house (CM11A, CP10A), base house code (CP290)
    int cp10aStatus = 0x2A;
    std::array<bool, 16> relay{};     // houses whose RF commands the CM15A puts on the power line
    std::optional<std::string> clock; // HH:MM[:SS] to start the interface clock at
    std::vector<KindSetting> kinds;   // modules other than plain lamp modules
    bool help = false;
    bool version = false;
};

// Returns an error text, empty on success.
std::string parseOptions(int argc, char** argv, Options& options);
std::string helpText();
std::string versionText();
std::string modelName(Model model);

} // namespace domira::x10sim
