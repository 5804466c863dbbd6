#include "platform/usb_device.h"

#include <cstdio>

namespace domira {

std::string HexFrame(const std::vector<uint8_t>& frame) {
    std::string text;
    for (uint8_t b : frame) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!text.empty())
            text += ' ';
        text += hex;
    }
    return text;
}

} // namespace domira
