#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simulator keeps its own copy of the X10 codes on purpose: written apart from core/x10, it
// is an independent witness of the bytes Domira puts on the wire, not the same tables checked
// against themselves.
namespace domira::x10sim {

using Bytes = std::vector<std::uint8_t>;

// House A..P (index 0..15) and unit 1..16 (index 0..15) share one 4-bit code table.
constexpr std::array<std::uint8_t, 16> kX10CodeOfIndex = {6, 14, 2, 10, 1, 9, 5, 13,
                                                          7, 15, 3, 11, 0, 8, 4, 12};

std::uint8_t x10Code(int index);
int indexOfX10Code(std::uint8_t code);
char houseLetter(int houseIndex);

struct Address {
    int house = 0; // 0..15
    int unit = 0;  // 1..16
};

std::optional<int> parseHouse(std::string_view text);
std::optional<Address> parseAddress(std::string_view text); // "A1", "p16"
std::string addressText(int house, int unit);

// X10 function codes as the CM11A and CP10A carry them in the low four bits.
enum X10Function : int {
    AllUnitsOff = 0,
    AllLightsOn = 1,
    On = 2,
    Off = 3,
    Dim = 4,
    Bright = 5,
    AllLightsOff = 6,
    ExtendedCode = 7,
    StatusRequest = 15,
};

std::string x10FunctionName(int code);
std::optional<int> parseX10Function(std::string_view name);

// The CP290 numbers functions one way when told to send and another way in its reports.
std::string cp290FunctionName(int sendCode);
int cp290ReportCode(int sendCode);
std::optional<int> parseCp290ReportFunction(std::string_view name);

std::string hexBytes(const Bytes& bytes);
std::string hexByte(std::uint8_t byte); // "0x2A"
std::optional<std::uint8_t> parseHexByte(std::string_view text);
// The bytes that words[from..] give in hex; nothing, with the bad word named in error, when one
// is not a byte.
std::optional<Bytes> parseHexBytes(const std::vector<std::string>& words, std::size_t from,
                                   std::string& error);
std::optional<long> parseNumber(std::string_view text, long low, long high);
std::string upper(std::string_view text);

std::uint8_t sum8(const Bytes& bytes, std::size_t from, std::size_t to); // [from, to)

} // namespace domira::x10sim
