// Any IN transfer of a CM19A: a message decoded from it says the same when encoded again.
#include "core/drivers/cm19a/cm19a_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64)
        return 0;
    auto r = domira::cm19a::Decode({data, size});
    if (r.rf && r.rf->kind == domira::rf::RfMessage::Kind::Standard) {
        auto again = domira::cm19a::RfFrame(r.rf->standard);
        if (!again || domira::cm19a::Decode(*again).text != r.text)
            __builtin_trap();
    }
    return 0;
}
