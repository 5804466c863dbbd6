#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace domira {

// Upper case of the letters a to z only, as every comparison of command words, directives,
// function keywords and settings values wants it: other bytes (UTF-8 sequences among them) pass
// unchanged.
inline std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The text without the blanks (spaces and tabs) around it, as the settings file's lists are read.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A yes-or-no value of the [MQTT] and [Web] sections: True, Yes, On or 1, False, No, Off or 0, in
// any case; nothing for any other word.
inline std::optional<bool> ParseYesNo(std::string_view text) {
    const std::string word = AsciiUpper(text);
    if (word == "TRUE" || word == "1" || word == "YES" || word == "ON")
        return true;
    if (word == "FALSE" || word == "0" || word == "NO" || word == "OFF")
        return false;
    return std::nullopt;
}

} // namespace domira
