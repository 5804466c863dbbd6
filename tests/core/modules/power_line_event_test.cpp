#include "core/modules/power_line_event.h"

#include <gtest/gtest.h>

#include <vector>

namespace domira {
namespace {

using E = PowerLineEvent;

struct UploadCase {
    const char* what;
    std::vector<int> slots; // mask, then the data bytes
    int n;
    std::vector<PowerLineEvent> events;
};

E DimOf(int house, int function, int amount) {
    return E::functionFor(house, function, amount);
}

E Extended(int house, int unit, int data, int command) {
    E e = E::functionFor(house, x10::ExtendedCode);
    e.extendedUnit = static_cast<int>(unit);
    e.extendedData = static_cast<int>(data);
    e.extendedCommand = static_cast<int>(command);
    return e;
}

TEST(UploadEvents, FollowTheMaskOfTheUpload) {
    const std::vector<UploadCase> cases = {
        {"address and ON of house A",
         {0x02, 0x66, 0x62},
         3,
         {E::address(0, 0), E::functionFor(0, x10::On)}},
        {"two addresses, then a dim with its brightness byte",
         {0x04, 0x66, 0x6E, 0x64, 105},
         5,
         {E::address(0, 0), E::address(0, 1), DimOf(0, x10::Dim, 105)}},
        {"unit 16 of house P, then BRIGHT by the full 210",
         {0x02, 0xCC, 0xC5, 210},
         4,
         {E::address(15, 15), DimOf(15, x10::Bright, 210)}},
        // Unit A2 (code 0x0E), data 49, command 0x31; taking 0x31 for an address would be K5.
        {"an extended code takes unit, data and command",
         {0x02, 0x66, 0x67, 0x0E, 49, 0x31, 0x66},
         7,
         {E::address(0, 0), Extended(0, 1, 49, 0x31), E::address(0, 0)}},
        {"an extended code cut short",
         {0x02, 0x66, 0x67, 0x0E},
         4,
         {E::address(0, 0), Extended(0, 1, -1, -1)}},
        {"a byte that never arrived names nothing", {0x02, 0x66, -1}, 3, {E::address(0, 0)}},
        {"a missing brightness byte leaves the amount unknown",
         {0x02, 0x66, 0x64, -1},
         4,
         {E::address(0, 0), DimOf(0, x10::Dim, -1)}},
        {"bytes beyond the size are not read", {0x02, 0x66, 0x62}, 2, {E::address(0, 0)}},
        {"size 0 or 1 has no data", {0x00}, 1, {}},
        {"no mask", {-1, 0x66}, 2, {}},
    };
    for (const UploadCase& c : cases)
        EXPECT_EQ(UploadEvents(c.slots, c.n), c.events) << c.what;
}

std::vector<int> Report(int functionByte, int units9to16, int units1to8) {
    std::vector<int> r(12, 0xFF);
    r[7] = static_cast<int>(functionByte);
    r[8] = static_cast<int>(units9to16);
    r[9] = static_cast<int>(units1to8);
    return r;
}

TEST(CP290ReportEvents, NameEveryUnitOfTheMask) {
    // ON for house A, units 1, 3 and 16
    EXPECT_EQ(CP290ReportEvents(Report(0x62, 0x01, 0xA0)),
              (std::vector<E>{E::address(0, 0), E::address(0, 2), E::address(0, 15),
                              E::functionFor(0, x10::On)}));
    // (Fade) OFF and X-Light ON: off and on on the power line
    EXPECT_EQ(CP290ReportEvents(Report(0xE3, 0x00, 0x40)),
              (std::vector<E>{E::address(1, 1), E::functionFor(1, x10::Off)}));
    EXPECT_EQ(CP290ReportEvents(Report(0x65, 0x80, 0x00)),
              (std::vector<E>{E::address(0, 8), E::functionFor(0, x10::On)}));
    // house-wide functions carry no units, even when bits are set
    EXPECT_EQ(CP290ReportEvents(Report(0x20, 0xFF, 0xFF)),
              (std::vector<E>{E::functionFor(2, x10::AllUnitsOff)}));
    EXPECT_EQ(CP290ReportEvents(Report(0x27, 0, 0)),
              (std::vector<E>{E::functionFor(2, x10::AllLightsOff)}));
    // codes 8..15 are a transmission error
    EXPECT_TRUE(CP290ReportEvents(Report(0x68, 0, 0x80)).empty());
    EXPECT_TRUE(CP290ReportEvents(std::vector<int>(5, 0)).empty());
}

} // namespace
} // namespace domira
