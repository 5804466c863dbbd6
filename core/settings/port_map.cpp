#include "core/settings/port_map.h"

#include "platform/profile_file.h"

namespace domira {

std::string DeviceForPort(const std::string& iniPath, int port) {
    // Read afresh at every open, so an edited [Ports] takes effect without a restart.
    ProfileFile file(iniPath);
    auto device = file.read("Ports", "COM" + std::to_string(port));
    if (device && !device->empty())
        return *device;
    return "/dev/ttyS" + std::to_string(port - 1);
}

UsbPortSetting UsbForPorts(const std::string& iniPath) {
    ProfileFile file(iniPath);
    return {file.read("Ports", "USB").value_or(""), file.read("Ports", "USBTrace").value_or("")};
}

} // namespace domira
