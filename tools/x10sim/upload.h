#pragma once

#include <string>
#include <vector>

#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

// Builds a CM11A upload (size, mask, data) from tokens of heard traffic:
//   A1            an address (house A, unit 1)
//   A:ON          a function for house A (AUOFF ALON ON OFF DIM BRIGHT ALOFF EXT HAIL HAILACK
//                 PRESET1 PRESET2 EXTDATA STATUSON STATUSOFF STATUSREQ, or its code 0..15)
//   A:DIM:105     DIM and BRIGHT carry a brightness byte 0..210
//   A:EXT:5:49    EXT carries two bytes
// The bytes after a function are marked as function bytes in the mask too.
// Returns an error text, empty on success.
std::string buildUpload(const std::vector<std::string>& tokens, Bytes& upload);

} // namespace domira::x10sim
