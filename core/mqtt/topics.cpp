#include "core/mqtt/topics.h"

namespace domira::mqtt {

std::optional<X10Address> Topics::parseSet(const std::string& topic) const {
    std::string prefix = base_ + "/x10/";
    std::string suffix = "/set";
    if (topic.size() < prefix.size() + suffix.size() || topic.compare(0, prefix.size(), prefix) ||
        topic.compare(topic.size() - suffix.size(), suffix.size(), suffix))
        return std::nullopt;
    std::string middle =
        topic.substr(prefix.size(), topic.size() - prefix.size() - suffix.size()); // "A/1"
    if (middle.size() < 3 || middle[1] != '/')
        return std::nullopt;
    return ParseX10Address(middle.substr(0, 1) + middle.substr(2));
}

} // namespace domira::mqtt
