/*
 * Copies the frame in or out under one mutex, so a reader never gets a half-written rectangle.
 */
#include "TextAttachment.h"

namespace toolkit {

foundation::Rect TextAttachment::derivedFrame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_;
}

void TextAttachment::setDerivedFrame(const foundation::Rect &r) {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = r;
}

} // namespace toolkit
