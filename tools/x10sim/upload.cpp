#include "tools/x10sim/upload.h"

#include <string_view>

namespace domira::x10sim {

namespace {

constexpr std::size_t kMaxDataBytes = 8; // one mask byte describes at most eight

std::vector<std::string> splitColons(const std::string& token) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = token.find(':', start);
        parts.push_back(token.substr(start, colon - start));
        if (colon == std::string::npos)
            return parts;
        start = colon + 1;
    }
}

std::optional<std::uint8_t> parseByteValue(std::string_view text, long high) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        auto b = parseHexByte(text);
        if (b && *b <= high)
            return b;
        return std::nullopt;
    }
    auto n = parseNumber(text, 0, high);
    if (!n)
        return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

// Appends the data bytes of one token; `functionBytes` tells how many of them are marked 1.
std::string tokenBytes(const std::string& token, Bytes& data, std::size_t& functionBytes) {
    std::vector<std::string> parts = splitColons(token);
    if (parts.size() == 1) {
        auto address = parseAddress(token);
        if (!address)
            return "bad address '" + token + "' (want e.g. A1)";
        data.push_back(
            static_cast<std::uint8_t>(x10Code(address->house) << 4 | x10Code(address->unit - 1)));
        functionBytes = 0;
        return {};
    }
    auto house = parseHouse(parts[0]);
    auto function = parseX10Function(parts[1]);
    if (!house || !function)
        return "bad function '" + token + "' (want e.g. A:ON)";
    std::size_t extra = (*function == Dim || *function == Bright) ? 1
                        : *function == ExtendedCode               ? 2
                                                                  : 0;
    if (parts.size() != 2 + extra)
        return "'" + token + "' needs " + std::to_string(extra) + " value(s) after the function";
    data.push_back(static_cast<std::uint8_t>(x10Code(*house) << 4 | *function));
    for (std::size_t i = 0; i < extra; ++i) {
        auto value = parseByteValue(parts[2 + i], extra == 1 ? 210 : 255);
        if (!value)
            return "bad value '" + parts[2 + i] + "' in '" + token + "'";
        data.push_back(*value);
    }
    functionBytes = 1 + extra;
    return {};
}

} // namespace

std::string buildUpload(const std::vector<std::string>& tokens, Bytes& upload) {
    if (tokens.empty())
        return "heard needs at least one address or function";
    Bytes data;
    std::uint8_t mask = 0;
    for (const std::string& token : tokens) {
        std::size_t before = data.size();
        std::size_t functionBytes = 0;
        if (std::string error = tokenBytes(token, data, functionBytes); !error.empty())
            return error;
        if (data.size() > kMaxDataBytes)
            return "an upload holds at most 8 data bytes";
        for (std::size_t i = before; i < before + functionBytes; ++i)
            mask = static_cast<std::uint8_t>(mask | 1u << i);
    }
    upload.clear();
    upload.push_back(static_cast<std::uint8_t>(data.size() + 1));
    upload.push_back(mask);
    upload.insert(upload.end(), data.begin(), data.end());
    return {};
}

} // namespace domira::x10sim
