#pragma once

#include <string>

namespace domira {

// count bytes from the kernel's random source, fit for session keys. Throws std::runtime_error
// when the source fails, which a running Linux does not do.
std::string RandomBytes(size_t count);

// The same as lower-case hexadecimal digits, twice as many.
std::string RandomHex(size_t bytes);

} // namespace domira
