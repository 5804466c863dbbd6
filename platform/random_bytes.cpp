#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace domira {

std::string RandomBytes(size_t count) {
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
        ssize_t n = getrandom(bytes.data() + got, count - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the kernel's random source failed");
        got += static_cast<size_t>(n);
    }
    return bytes;
}

std::string RandomHex(size_t bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : RandomBytes(bytes)) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

} // namespace domira
