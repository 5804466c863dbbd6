#include "platform/mqtt_client.h"

#include <string_view>

namespace domira {

bool MqttTopicMatches(const std::string& filter, const std::string& topic) {
    std::string_view f(filter), t(topic);
    while (true) {
        size_t fe = f.find('/');
        std::string_view level = f.substr(0, fe);
        if (level == "#")
            return true;
        size_t te = t.find('/');
        if (level != "+" && level != t.substr(0, te))
            return false;
        if (fe == std::string_view::npos || te == std::string_view::npos)
            return fe == te || (te == std::string_view::npos && f.substr(fe + 1) == "#");
        f.remove_prefix(fe + 1);
        t.remove_prefix(te + 1);
    }
}

} // namespace domira
