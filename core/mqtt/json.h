#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace domira::mqtt {

// A JSON value as read from a message. Numbers are doubles, as JSON has no integers.
struct JsonValue {
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue, std::less<>>;
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

    bool isObject() const { return std::holds_alternative<Object>(value); }
    const Object* object() const { return std::get_if<Object>(&value); }
    const Array* array() const { return std::get_if<Array>(&value); }
    const std::string* string() const { return std::get_if<std::string>(&value); }
    const double* number() const { return std::get_if<double>(&value); }
};

struct JsonResult {
    std::optional<JsonValue> value; // nothing when the text is not JSON
    std::string error;              // why, with the byte offset where reading stopped
};

// A strict reader: the whole text must be one JSON value (blanks around it allowed), strings
// must be valid UTF-8 without control characters, and an object must not repeat a key. Arrays
// and objects nest at most maxDepth deep, so hostile input cannot exhaust the stack.
JsonResult ParseJson(std::string_view text, int maxDepth = 16);

// text as a JSON string, quotes included; a byte that is not part of UTF-8 becomes U+FFFD.
std::string JsonQuote(std::string_view text);

} // namespace domira::mqtt
