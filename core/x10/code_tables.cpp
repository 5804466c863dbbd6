#include "core/x10/code_tables.h"

#include "core/x10/cm11a_wire.h"
#include "core/x10/x10_command.h"

#include <string_view>

namespace domira {

namespace {

constexpr HouseCodeTableT kHouseCodes = {96,  224, 32, 160, 16, 144, 80, 208,
                                         112, 240, 48, 176, 0,  128, 64, 192};

// Indexed by the 4-bit code.
constexpr std::array<std::string_view, 16> kHouseLetters = {"M", "E", "C", "K", "O", "G", "A", "I",
                                                            "N", "F", "D", "L", "P", "H", "B", "J"};

constexpr std::array<std::string_view, 16> kUnitNumbers = {
    "13", "5", "3", "11", "15", "7", "1", "9", "14", "6", "4", "12", "16", "8", "2", "10"};

constexpr std::array<std::string_view, 16> kFunctionNames = {"ALL Units OFF",
                                                             "ALL Lights ON",
                                                             "ON",
                                                             "OFF",
                                                             "DIM",
                                                             "BRIGHT",
                                                             "ALL Lights OFF",
                                                             "Extended Code",
                                                             "Hail Request",
                                                             "Hail Acknowledge",
                                                             "Pre-set DIM(1)",
                                                             "Pre-set DIM(2)",
                                                             "Extended Data Transfer",
                                                             "Status ON",
                                                             "Status OFF",
                                                             "Status Request"};

constexpr std::array<std::string_view, 8> kCP290ReportNames = {
    "ALL Units OFF",  "ALL Lights ON", "ON", "(Fade) OFF", "DIM", "X-Light ON",
    "ALL Lights OFF", "ALL Lights OFF"};

template <size_t N> std::string Decode(const std::array<std::string_view, N>& table, int code) {
    if (code < 0 || code >= static_cast<int>(N))
        return "?";
    return std::string(table[code]);
}

} // namespace

void FillHouseCodeTable(HouseCodeTableT& houseCodeTable) {
    houseCodeTable = kHouseCodes;
}

int X10UnitCode(const HouseCodeTableT& houseCodeTable, int unitIndex) {
    return houseCodeTable.at(unitIndex) / 16;
}

int CM11AAddressByte(const HouseCodeTableT& houseCodeTable, int house, int unit) {
    return houseCodeTable.at(house) + X10UnitCode(houseCodeTable, unit);
}

std::string HouseLetter(int houseCode) {
    return Decode(kHouseLetters, houseCode);
}

std::string UnitNumberText(int unitCode) {
    return Decode(kUnitNumbers, unitCode);
}

std::string FunctionName(int functionCode) {
    return Decode(kFunctionNames, functionCode);
}

std::string CP290ReportName(int code) {
    if (code < 0 || code >= static_cast<int>(kCP290ReportNames.size()))
        return {};
    return std::string(kCP290ReportNames[code]);
}

int CP290FunctionHighBits(int cmd, int level) {
    const int sent = level < 0 ? 0 : level;
    switch (cmd) {
    case cp290::Dim:
        return 15 - sent;
    case cp290::XLightOn:
    case cp290::AllLightsOff:
        return sent;
    default:
        return 0;
    }
}

int CP290FunctionByte(int cmd, int level) {
    return CP290FunctionHighBits(cmd, level) * 16 + cmd;
}

int CM11AFunctionHeader(int amount) {
    const int sent = amount < 0 ? 0 : amount;
    return sent * 8 + cm11a::FunctionHeader;
}

int BrightnessSteps(int byte) {
    // Integer form of byte * 22 / 210 rounded to nearest; no byte lies exactly halfway.
    return (byte * 22 + 105) / 210;
}

} // namespace domira
