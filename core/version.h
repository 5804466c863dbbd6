#pragma once

namespace domira {

// The program's version, from the project's declaration in CMake.
inline constexpr const char* ProgramVersion = DOMIRA_VERSION;

} // namespace domira
