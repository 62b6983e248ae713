/*
 * Draws a compose window button through its cell and shares the finished pictures between buttons
 * that look the same. Setters change state and ask for a redraw; look() then gathers that state
 * into one value. displayLayer() uses this value to search a cache common to the whole program,
 * and renders only on a miss.
 */
#include "KQComposerButton.h"

#include "DrawingContext.h"
#include "Image.h"
#include "Layer.h"
#include "Spinner.h"

#include <deque>

using foundation::Rect;

// The frame grows by 1 on each side, so a 60 by 24 rectangle gives a 62 by 26 button.
KQComposerButton::KQComposerButton(const Rect &frame) : KQButton(frame.insetBy(-1, -1)) {
    setDimsInBackground(false);
}

KQComposerButton::~KQComposerButton() {
    if (spinner_) spinner_->stopAnimating();
}

void KQComposerButton::setShouldInset(bool inset) {
    if (inset == cell_.shouldInset()) return;
    // Turning the inset on widens the frame by 4 on each side, and turning it off takes the same 4
    // back. The early return above keeps repeated calls from growing the frame again.
    setFrame(frame().insetBy(inset ? -4 : 4, inset ? -4 : 4));
    cell_.setShouldInset(inset);
    setNeedsDisplay();
}

void KQComposerButton::setToggleHighlighted(bool h) {
    if (h == toggleHighlighted_) return;
    toggleHighlighted_ = h;
    setNeedsDisplay();
}

void KQComposerButton::setIsDefaultButton(bool d) {
    if (d == isDefault_) return;
    isDefault_ = d;
    setNeedsDisplay();
}

void KQComposerButton::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    setNeedsDisplay();
    if (loading) {
        // Made on first use and kept; its centring comes from the bounds at that moment.
        if (!spinner_) {
            const Rect b = bounds();
            spinner_ = std::make_shared<toolkit::Spinner>(
                Rect(std::round(b.midX() - 7), std::round(b.midY() - 7), 14, 14),
                toolkit::Spinner::Style::White);
        }
        addSubview(spinner_);
        spinner_->startAnimating();
    } else if (spinner_) {
        spinner_->stopAnimating();
        spinner_->removeFromSuperview();
    }
}

namespace {

struct DrawnLook {
    Rect bounds;
    double scale;
    bool opaque, inset;
    KQComposeButtonCell::Look look;
    toolkit::ImageRef contents;

    // Whatever affects the drawing must be compared here, or a button could show another's
    // picture.
    bool shows(const Rect &b, double s, bool o, bool i, const KQComposeButtonCell::Look &l) const {
        return bounds == b && scale == s && opaque == o && inset == i && look == l;
    }
};

// Main thread only, like every view. A window shows five buttons in two or three
// looks each; the oldest looks go first.
std::deque<DrawnLook> &drawnLooks() {
    static auto &looks = *new std::deque<DrawnLook>();
    return looks;
}

constexpr size_t kDrawnLooks = 48;

} // namespace

KQComposeButtonCell::Look KQComposerButton::look() const {
    KQComposeButtonCell::Look look;
    look.enabled = isEnabled();
    // A disabled button is drawn without the default look, though isDefault_ stays set.
    look.isDefault = isDefault_ && look.enabled;
    look.pressed = pressedDown_ || isHighlighted();
    look.highlighted = toggleHighlighted_;
    look.loading = loading_;
    look.title = title();
    look.image = image();
    return look;
}

void KQComposerButton::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    cell_.draw(*ctx, bounds(), look());
}

void KQComposerButton::displayLayer(toolkit::Layer &layer) {
    const KQComposeButtonCell::Look now = look();
    const Rect b = bounds();
    const double scale = layer.contentsScale();
    auto &looks = drawnLooks();
    for (const DrawnLook &d : looks)
        if (d.shows(b, scale, isOpaque(), cell_.shouldInset(), now)) {
            if (layer.contents() != d.contents) layer.setContents(d.contents);
            return;
        }
    const QImage image = renderContents(b.size, scale, isOpaque(), b);
    toolkit::ImageRef contents = image.isNull() ? nullptr : std::make_shared<toolkit::Image>(image, scale);
    // Eviction follows insertion order: a hit doesn't move its entry, so even a look in constant
    // use is dropped eventually and rendered again.
    if (looks.size() >= kDrawnLooks) looks.pop_front();
    looks.push_back(DrawnLook{b, scale, isOpaque(), cell_.shouldInset(), now, contents});
    layer.setContents(std::move(contents));
}
