/*
 * Keeps a button's look per control state and paints it from there. The setters here store a value
 * and ask for a redraw; sizeThatFits() and drawRect() read state() once and resolve titles and
 * pictures through the same lookup, so measuring and painting agree on the fallback. A state
 * change redraws at once or with a crossfade.
 */
#include "Button.h"

#include "DrawingContext.h"
#include "StringDrawing.h"

#include <cmath>

namespace toolkit {

using foundation::Rect;
using foundation::Size;

// Tries the exact combination first, then its single bits, then Normal, then an empty T. For
// Highlighted | Selected without an entry of its own, a Highlighted entry wins over a Selected
// one. A stored null image counts as found and stops the fallback.
template <class T> T Button::lookup(const std::map<uint32_t, T> &m, uint32_t state) {
    if (auto it = m.find(state); it != m.end()) return it->second;
    for (uint32_t bit : {uint32_t(NotKey), uint32_t(Highlighted), uint32_t(Selected), uint32_t(Hovered),
                         uint32_t(Disabled)}) {
        if (!(state & bit)) continue;
        if (auto it = m.find(bit); it != m.end()) return it->second;
    }
    if (auto it = m.find(Normal); it != m.end()) return it->second;
    return T();
}

Button::Button(const Rect &frame, Type type) : Control(frame), type_(type), font_(Font::systemFont(13)) {
    if (type == Type::Standard) {
        setTitleColor(QColor(0, 0, 0));
        setTitleColor(QColor(128, 128, 128), Disabled);
    }
}

void Button::setImage(ImageRef image, uint32_t state) {
    images_[state] = std::move(image);
    setNeedsDisplay();
}
void Button::setBackgroundImage(ImageRef image, uint32_t state) {
    backgrounds_[state] = std::move(image);
    setNeedsDisplay();
}
void Button::setTitle(const QString &title, uint32_t state) {
    titles_[state] = title;
    setNeedsDisplay();
}
void Button::setTitleColor(const QColor &c, uint32_t state) {
    titleColors_[state] = c;
    setNeedsDisplay();
}
QColor Button::titleColor(uint32_t state) const {
    const QColor c = lookup(titleColors_, state);
    // An invalid colour, as from a Custom button with none set, becomes white.
    return c.isValid() ? c : QColor(Qt::white);
}
void Button::setTitleShadowColor(const QColor &c, uint32_t state) {
    shadowColors_[state] = c;
    setNeedsDisplay();
}
void Button::setTitleFont(const Font &f) {
    font_ = f;
    setNeedsDisplay();
}
void Button::setTitleEdgeInsets(foundation::EdgeInsets i) {
    titleInsets_ = i;
    setNeedsDisplay();
}
void Button::setImageEdgeInsets(foundation::EdgeInsets i) {
    imageInsets_ = i;
    setNeedsDisplay();
}
void Button::setTitleShadowOffset(foundation::Point p) {
    shadowOffset_ = p;
    setNeedsDisplay();
}
void Button::setDimsInBackground(bool d) {
    dims_ = d;
    setNeedsDisplay();
}

void Button::stateDidChange() {
    // A crossfade needs a host view; without one the button is only marked for redrawing.
    if (crossfade_ > 0.001 && hostView())
        redrawWithCrossfade(crossfade_);
    else
        setNeedsDisplay();
}

Size Button::sizeThatFits(Size) const {
    const uint32_t s = state();
    const QString t = title(s);
    Size ts = StringDrawing::size(t, font_);
    ts = Size(ts.width + titleInsets_.left + titleInsets_.right,
              ts.height + titleInsets_.top + titleInsets_.bottom);
    Size is;
    if (auto img = image(s)) is = img->size();
    Size bs;
    if (auto bg = backgroundImage(s)) bs = bg->size();
    // Title, picture and background lie on top of each other, so the largest counts, not the sum:
    // a 60 wide title over a 16 wide picture needs 60.
    return Size(std::max({ts.width, is.width + imageInsets_.left + imageInsets_.right, bs.width}),
                std::max({ts.height, is.height + imageInsets_.top + imageInsets_.bottom, bs.height}));
}

void Button::drawRect(const Rect &) {
    DrawingContext *ctx = DrawingContext::current();
    if (!ctx) return;
    const uint32_t s = state();
    const Rect b = bounds();
    ctx->save();
    // Set before anything is drawn, so that background, picture and title all dim; the restore at
    // the end undoes it.
    if (dims_ && (s & NotKey)) ctx->setAlpha(0.5);
    if (auto bg = backgroundImage(s)) ctx->drawImage(*bg, b);
    if (auto img = image(s)) {
        const Rect area = imageInsets_.inset(b);
        const Size is = img->size();
        // The picture keeps its own size, centred on whole points: 16 wide in an area from 0 to 25
        // starts at 4.5, rounded to 5.
        ctx->drawImage(*img, Rect(std::round(area.midX() - is.width / 2),
                                  std::round(area.midY() - is.height / 2), is.width, is.height));
    }
    const QString t = title(s);
    if (!t.isEmpty()) {
        const Rect area = titleInsets_.inset(b);
        TextStyle style;
        style.font = font_;
        style.color = titleColor(s);
        style.alignment = TextAlignment::Center;
        style.lineBreak = LineBreakMode::TruncateMiddle;
        style.shadowColor = titleShadowColor(s);
        style.shadowOffset = shadowOffset_;
        // Measured at the width it is drawn in, so that the height used for vertical centring fits
        // the text; the alignment centres it sideways.
        const Size ts = StringDrawing::size(t, style, Size(area.width(), 0));
        const Rect textRect(area.minX(), std::round(area.midY() - ts.height / 2), area.width(), ts.height);
        StringDrawing::draw(*ctx, t, textRect, style);
    }
    ctx->restore();
}

} // namespace toolkit
