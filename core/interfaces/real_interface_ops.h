#pragma once

#include "core/engine/interface_ops.h"

#include <memory>

namespace domira {

struct Domira;

// The interface operations of the real drivers, for the running program.
std::unique_ptr<InterfaceOps> MakeRealInterfaceOps(Domira& app);

} // namespace domira
