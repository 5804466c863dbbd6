#include "core/mqtt/retained_record.h"

namespace domira::mqtt {

std::string RecordFilePath(const std::string& settingsPath) {
    size_t slash = settingsPath.rfind('/');
    return slash == std::string::npos ? std::string(RecordFileName)
                                      : settingsPath.substr(0, slash + 1) + RecordFileName;
}

std::string RecordText(const std::set<std::string>& topics) {
    std::string text = std::string(RecordFileHeader) + "\n";
    for (const std::string& topic : topics)
        text += topic + "\n";
    return text;
}

std::optional<std::set<std::string>> ParseRecord(std::string_view text) {
    const std::string header = std::string(RecordFileHeader) + "\n";
    if (!text.starts_with(header) || !text.ends_with('\n'))
        return std::nullopt;
    std::set<std::string> topics;
    for (size_t pos = header.size(); pos < text.size();) {
        size_t nl = text.find('\n', pos);
        std::string_view topic = text.substr(pos, nl - pos);
        pos = nl + 1;
        // A topic is never empty and holds no wildcard or NUL; such a line is not ours.
        if (topic.empty() || topic.find_first_of(std::string_view("+#\0", 3)) != std::string::npos)
            return std::nullopt;
        topics.insert(std::string(topic));
    }
    return topics;
}

} // namespace domira::mqtt
