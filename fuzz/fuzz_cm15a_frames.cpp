// Any IN transfer of a CM15A: decoded into known kinds, events within their ranges.
#include "core/drivers/cm15a/cm15a_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64)
        return 0;
    auto r = domira::cm15a::Decode({data, size});
    for (const domira::PowerLineEvent& e : r.events)
        if (e.house < -1 || e.house > 15 || e.unit < -1 || e.unit > 15 || e.dimAmount > 210)
            __builtin_trap();
    if (r.kind == domira::cm15a::Received::Kind::Rf && !r.rf)
        __builtin_trap();
    return 0;
}
