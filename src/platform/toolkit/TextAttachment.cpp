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

QFont TextAttachment::layoutFont(const QFont &textFont,
                                 const std::function<QFont(const QFont &)> &make) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!layoutFont_ || !(*layoutFontBase_ == textFont)) {
        layoutFontBase_ = textFont;
        layoutFont_ = make(textFont);
    }
    return *layoutFont_;
}

} // namespace toolkit
