#pragma once

#include <string>

namespace domira {

// The device of serial port n (1..8): key COMn of section [Ports] of the settings file, and
// /dev/ttyS(n-1) when that key is missing or empty.
std::string DeviceForPort(const std::string& iniPath, int port);

// The USB interface to open: key USB of [Ports] (empty for the first of its model, a bus path
// such as 1-2.3, a serial number, or sim:PATH for the simulated device), and key USBTrace, a
// file that gets every USB transfer (empty for none).
struct UsbPortSetting {
    std::string device;
    std::string traceFile;
};
UsbPortSetting UsbForPorts(const std::string& iniPath);

} // namespace domira
