/*
 * Fixes the start time after the delay, reads a missing start value from the target and pads it
 * with zeros to the end value's length.
 */
#include "Animation.h"

namespace toolkit {

void Animation::start(foundation::Object &target, double now) {
    startTime_ = now + delay_;
    if (!from_) from_ = property_.read(target);
    if (from_->size() < to_.size()) from_->resize(to_.size(), 0.0);
}

} // namespace toolkit
