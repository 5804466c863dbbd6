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

void FillHouseCodeTable(HouseCodeTableT& HouseCodeTable) {
    HouseCodeTable = kHouseCodes;
}

int16_t X10UnitCode(const HouseCodeTableT& HouseCodeTable, int16_t UnitIndex) {
    return static_cast<int16_t>(HouseCodeTable.at(UnitIndex) / 16);
}

int16_t CM11AAddressByte(const HouseCodeTableT& HouseCodeTable, int16_t House, int16_t Unit) {
    return static_cast<int16_t>(HouseCodeTable.at(House) + X10UnitCode(HouseCodeTable, Unit));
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

int16_t CP290FunctionHighBits(int16_t Cmd, int16_t Level) {
    int16_t level = Level < 0 ? 0 : Level;
    switch (Cmd) {
    case cp290::Dim:
        return static_cast<int16_t>(15 - level);
    case cp290::XLightOn:
    case cp290::AllLightsOff:
        return level;
    default:
        return 0;
    }
}

int16_t CP290FunctionByte(int16_t Cmd, int16_t Level) {
    return static_cast<int16_t>(CP290FunctionHighBits(Cmd, Level) * 16 + Cmd);
}

int16_t CM11AFunctionHeader(int16_t Amount) {
    int16_t amount = Amount < 0 ? 0 : Amount;
    return static_cast<int16_t>(amount * 8 + cm11a::FunctionHeader);
}

int16_t BrightnessSteps(int16_t Byte) {
    // Integer form of byte * 22 / 210 rounded to nearest; no byte lies exactly halfway.
    return static_cast<int16_t>((Byte * 22 + 105) / 210);
}

} // namespace domira
