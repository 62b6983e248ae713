#pragma once

// Lays out and draws an attributed string in a frame of a view, and makes it
// interactive.
//
// Layout: one QTextLayout per paragraph; every line is as high as its tallest
// font or attachment (ascent plus descent), clamped between the paragraph's
// minimum and maximum line height, with the extra (or missing) height taken
// above the baseline; line spacing follows each line. Attachments reserve their
// placeholder width and get their derived frame at layout. With
// truncatesLastVisibleLine, the last line that fits the frame's height ends in
// an ellipsis when text is left over.
//
// Coordinates are the view's (y up); the text starts at the frame's top edge,
// or is centred or bottom-aligned by verticalAlignment.
//
// Threads: drawInContext may run on a drawing queue; with threadSafely, it
// takes the renderer's lock like every other operation. Clicks, highlighting
// and the delegate's click notices are main-thread only.

#include "ActiveRange.h"
#include "AttributedString.h"
#include "Event.h"
#include "Geometry.h"
#include "Object.h"
#include "TextRendererDelegate.h"

#include <QColor>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QMenu;

namespace toolkit {

class DrawingContext;
class View;

class TextRenderer : public foundation::Object {
public:
    enum class VerticalAlignment { Top, Middle, Bottom };
    struct Line {
        foundation::Rect rect;   // view coordinates
        double baseline = 0;     // y of the baseline, view coordinates
        foundation::Range range; // characters of the line
    };

    TextRenderer();
    ~TextRenderer() override;

    AttributedStringRef attributedString() const;
    void setAttributedString(AttributedStringRef string);
    foundation::Rect frame() const;
    void setFrame(const foundation::Rect &frame);
    VerticalAlignment verticalAlignment() const;
    void setVerticalAlignment(VerticalAlignment a);
    bool truncatesLastVisibleLine() const;
    void setTruncatesLastVisibleLine(bool t);

    std::shared_ptr<View> view() const { return view_.lock(); }
    void setView(std::weak_ptr<View> v) { view_ = std::move(v); }
    std::shared_ptr<TextRendererDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextRendererDelegate> d) { delegate_ = std::move(d); }

    // The size of the text laid out at `width` (height unlimited); not rounded.
    foundation::Size sizeConstrainedToWidth(double width);
    foundation::Size sizeConstrainedToSize(foundation::Size size);

    // Draws into ctx (view coordinates, y up).
    virtual void drawInContext(DrawingContext &ctx, bool threadSafely = true);

    // Hit testing, view coordinates. -1 when no character is there.
    qsizetype characterIndexAtPoint(foundation::Point point);
    std::vector<foundation::Rect> rectsForCharacterRange(foundation::Range range);
    std::shared_ptr<ActiveRange> activeRangeAtPoint(foundation::Point point);
    TextAttachmentRef attachmentAtPoint(foundation::Point point);
    std::vector<Line> lines();

    // The selection, drawn behind the text.
    std::optional<foundation::Range> selectedRange() const;
    void setSelectedRange(std::optional<foundation::Range> range);
    virtual QColor selectedTextBackgroundColor() const;
    // The range drawn as pressed (while the pointer holds an active range).
    std::optional<foundation::Range> highlightedRange() const;

    // Pointer events from the host: mouseDown answers whether the renderer takes the press.
    virtual bool mouseDown(const Event &e);
    virtual void mouseDragged(const Event &e);
    virtual void mouseUp(const Event &e);
    // The context menu of an attachment under the event, from the delegate.
    virtual std::shared_ptr<QMenu> menuForEvent(const Event &e);

    // Layouts made so far (benchmarks and tests).
    uint64_t layoutCount() const { return layouts_; }

    // The laid-out lines (internal).
    struct Layout;

private:
    Layout &layoutLocked(double width, double height);
    double textTopLocked(const Layout &l) const;
    qsizetype indexAtLocked(foundation::Point p);
    TextAttachmentRef attachmentAtLocked(foundation::Point p);
    foundation::Point localPoint(const Event &e) const;
    void redisplay() const;

    mutable std::recursive_mutex mutex_;
    AttributedStringRef string_;
    foundation::Rect frame_;
    VerticalAlignment vertical_ = VerticalAlignment::Top;
    bool truncates_ = false;
    std::weak_ptr<View> view_;
    std::weak_ptr<TextRendererDelegate> delegate_;
    std::unique_ptr<Layout> layout_;
    std::optional<foundation::Range> selected_;
    std::optional<foundation::Range> highlighted_;
    std::shared_ptr<ActiveRange> pressedRange_;
    TextAttachmentRef pressedAttachment_;
    bool attachmentHighlighted_ = false;
    uint64_t layouts_ = 0;
};

} // namespace toolkit
