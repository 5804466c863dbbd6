#pragma once

#include <cstdint>
#include <vector>

namespace domira::test {

// The three blocks of the CM11A protocol document's worked EEPROM example, as it lists them,
// and the interface's answer to each (the sum of the 18 bytes after 0xFB; the document's
// second answer reads 0x56, but its bytes add up to 0x57).
inline const std::vector<std::uint8_t> ExampleBlock1 = {0xFB, 0x00, 0x00, 0x00, 0x0C, 0x3E, 0x00,
                                                        0x6D, 0x49, 0x00, 0x80, 0x00, 0x1D, 0x22,
                                                        0xFF, 0x6A, 0x80, 0x11, 0xFF};
inline const std::vector<std::uint8_t> ExampleBlock2 = {0xFB, 0x00, 0x10, 0xFF, 0x00, 0x01, 0x64,
                                                        0x00, 0x40, 0x0B, 0x0F, 0x01, 0x65, 0x00,
                                                        0x40, 0x80, 0x00, 0x01, 0x62};
inline const std::vector<std::uint8_t> ExampleBlock3 = {0xFB, 0x00, 0x20, 0x00, 0x04, 0x00, 0x01,
                                                        0x63, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
                                                        0x00, 0x00, 0x00, 0x00, 0x00};
inline const std::vector<std::uint8_t> ExampleChecksums = {0xB8, 0x57, 0x8C};

// The example's 48 bytes of EEPROM: the three blocks without their headers and addresses.
inline std::vector<std::uint8_t> ExampleImage() {
    std::vector<std::uint8_t> image;
    for (const auto* b : {&ExampleBlock1, &ExampleBlock2, &ExampleBlock3})
        image.insert(image.end(), b->begin() + 3, b->end());
    return image;
}

} // namespace domira::test
