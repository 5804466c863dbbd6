#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace domira {

// The width of a text (UTF-8) as the panel would draw it.
using TextWidth = std::function<int(std::string_view)>;

inline constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

// The text a status panel shows in `width`: the whole text when it fits; otherwise the command
// part loses characters from its middle, so that the outcome at the end (" completed rc=N",
// "  in Progress...") and the description at the start stay readable. When not even the outcome
// fits behind an ellipsis, the text is cut at its end instead, down to the ellipsis alone; an
// empty text stays empty at any width (a squeezed panel's may be negative). Never splits a UTF-8
// sequence.
std::string ElideStatusText(std::string_view text, int width, const TextWidth& measure);

} // namespace domira
