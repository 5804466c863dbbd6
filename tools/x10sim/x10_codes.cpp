#include "tools/x10sim/x10_codes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace domira::x10sim {

namespace {

constexpr std::array<const char*, 16> kX10Names = {
    "AUOFF", "ALON",    "ON",      "OFF",     "DIM",     "BRIGHT",   "ALOFF",     "EXT",
    "HAIL",  "HAILACK", "PRESET1", "PRESET2", "EXTDATA", "STATUSON", "STATUSOFF", "STATUSREQ"};

constexpr std::array<const char*, 8> kCp290SendNames = {"AUOFF",   "ALON", "ON",     "OFF",
                                                        "FADEOFF", "DIM",  "XLIGHT", "ALOFF"};
constexpr std::array<int, 8> kCp290ReportOfSend = {0, 1, 2, 3, 3, 4, 5, 6};

struct ReportName {
    const char* name;
    int code;
};
constexpr std::array<ReportName, 8> kCp290ReportNames = {{{"AUOFF", 0},
                                                          {"ALON", 1},
                                                          {"ON", 2},
                                                          {"OFF", 3},
                                                          {"FADEOFF", 3},
                                                          {"DIM", 4},
                                                          {"XLIGHT", 5},
                                                          {"ALOFF", 6}}};

} // namespace

std::uint8_t x10Code(int index) {
    return kX10CodeOfIndex.at(static_cast<std::size_t>(index));
}

int indexOfX10Code(std::uint8_t code) {
    auto it = std::find(kX10CodeOfIndex.begin(), kX10CodeOfIndex.end(), code & 0x0F);
    return static_cast<int>(it - kX10CodeOfIndex.begin());
}

char houseLetter(int houseIndex) {
    return static_cast<char>('A' + houseIndex);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<int> parseHouse(std::string_view text) {
    if (text.size() != 1)
        return std::nullopt;
    int c = std::toupper(static_cast<unsigned char>(text[0]));
    if (c < 'A' || c > 'P')
        return std::nullopt;
    return c - 'A';
}

std::optional<long> parseNumber(std::string_view text, long low, long high) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<Address> parseAddress(std::string_view text) {
    if (text.size() < 2)
        return std::nullopt;
    auto house = parseHouse(text.substr(0, 1));
    auto unit = parseNumber(text.substr(1), 1, 16);
    if (!house || !unit)
        return std::nullopt;
    return Address{*house, static_cast<int>(*unit)};
}

std::string addressText(int house, int unit) {
    return std::string(1, houseLetter(house)) + std::to_string(unit);
}

std::string x10FunctionName(int code) {
    return kX10Names.at(static_cast<std::size_t>(code & 0x0F));
}

std::optional<int> parseX10Function(std::string_view name) {
    std::string u = upper(name);
    for (std::size_t i = 0; i < kX10Names.size(); ++i)
        if (u == kX10Names[i])
            return static_cast<int>(i);
    if (auto n = parseNumber(name, 0, 15))
        return static_cast<int>(*n);
    return std::nullopt;
}

std::string cp290FunctionName(int sendCode) {
    return kCp290SendNames.at(static_cast<std::size_t>(sendCode & 0x07));
}

int cp290ReportCode(int sendCode) {
    return kCp290ReportOfSend.at(static_cast<std::size_t>(sendCode & 0x07));
}

std::optional<int> parseCp290ReportFunction(std::string_view name) {
    std::string u = upper(name);
    for (const auto& entry : kCp290ReportNames)
        if (u == entry.name)
            return entry.code;
    if (auto n = parseNumber(name, 0, 15))
        return static_cast<int>(*n);
    return std::nullopt;
}

std::string hexByte(std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{'0', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string hexBytes(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::optional<std::uint8_t> parseHexByte(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::optional<Bytes> parseHexBytes(const std::vector<std::string>& words, std::size_t from,
                                   std::string& error) {
    Bytes bytes;
    for (std::size_t i = from; i < words.size(); ++i) {
        auto b = parseHexByte(words[i]);
        if (!b) {
            error = "bad hex byte '" + words[i] + "'";
            return std::nullopt;
        }
        bytes.push_back(*b);
    }
    return bytes;
}

std::uint8_t sum8(const Bytes& bytes, std::size_t from, std::size_t to) {
    unsigned sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += bytes.at(i);
    return static_cast<std::uint8_t>(sum & 0xFF);
}

} // namespace domira::x10sim
