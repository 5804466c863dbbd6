#include "core/drivers/x10rf/rf_repeats.h"

namespace domira::rf {

namespace {

bool Dims(const RfMessage& m) {
    return m.kind == RfMessage::Kind::Standard &&
           (m.standard.function == RfFunction::Dim || m.standard.function == RfFunction::Bright);
}

} // namespace

bool RepeatFilter::repeat(const RfMessage& m, int64_t nowMs) {
    if (Dims(m)) {
        last_.reset();
        return false;
    }
    bool copy = last_ && *last_ == m && nowMs - lastAt_ >= 0 && nowMs - lastAt_ < RepeatMs;
    last_ = m;
    lastAt_ = nowMs;
    return copy;
}

} // namespace domira::rf
