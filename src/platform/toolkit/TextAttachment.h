#pragma once

// An inline object of an attributed string: it takes one character (U+FFFC),
// reserves its placeholder size on the line, sits on the baseline by its font
// ascent and descent, and is drawn by the text renderer's delegate in the frame
// the renderer gives it at layout (the view's coordinates, y up).
//
// The frame is written by the renderer that lays the text out, possibly on a
// drawing queue, and read on the main thread: it is guarded.

#include "Geometry.h"
#include "Object.h"

#include <mutex>

namespace toolkit {

class TextAttachment : public foundation::Object {
public:
    static constexpr char16_t kCharacter = 0xFFFC;

    foundation::Size contentSize() const { return contentSize_; }
    void setContentSize(foundation::Size s) { contentSize_ = s; }
    foundation::Size placeholderSize() const { return placeholderSize_; }
    void setPlaceholderSize(foundation::Size s) { placeholderSize_ = s; }
    // Above the baseline.
    double fontAscent() const { return ascent_; }
    void setFontAscent(double a) { ascent_ = a; }
    // Below the baseline; a negative value (a font's descender) counts by its size.
    double fontDescent() const { return descent_; }
    void setFontDescent(double d) { descent_ = d; }
    foundation::ObjectRef contents() const { return contents_; }
    void setContents(foundation::ObjectRef c) { contents_ = std::move(c); }
    int64_t tag() const { return tag_; }
    void setTag(int64_t t) { tag_ = t; }
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool e) { userInteraction_ = e; }

    foundation::Rect derivedFrame() const;
    void setDerivedFrame(const foundation::Rect &r);

private:
    foundation::Size contentSize_;
    foundation::Size placeholderSize_;
    double ascent_ = 0;
    double descent_ = 0;
    foundation::ObjectRef contents_;
    int64_t tag_ = 0;
    bool userInteraction_ = false;
    mutable std::mutex mutex_;
    foundation::Rect frame_;
};

using TextAttachmentRef = std::shared_ptr<TextAttachment>;

} // namespace toolkit
