#pragma once

#include <string>

namespace domira {

// The device of serial port n (1..8): key COMn of section [Ports] of the settings file, and
// /dev/ttyS(n-1) when that key is missing or empty.
std::string DeviceForPort(const std::string& iniPath, int port);

} // namespace domira
