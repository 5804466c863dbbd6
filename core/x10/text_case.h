#pragma once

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

} // namespace domira
