#include "KQComposerButton.h"

#include "DrawingContext.h"
#include "Spinner.h"

using foundation::Rect;

KQComposerButton::KQComposerButton(const Rect &frame) : KQButton(frame.insetBy(-1, -1)) {
    setDimsInBackground(false);
}

KQComposerButton::~KQComposerButton() {
    if (spinner_) spinner_->stopAnimating();
}

void KQComposerButton::setShouldInset(bool inset) {
    if (inset == cell_.shouldInset()) return;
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

void KQComposerButton::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    KQComposeButtonCell::Look look;
    look.enabled = isEnabled();
    look.isDefault = isDefault_ && look.enabled;
    look.pressed = pressedDown_ || isHighlighted();
    look.highlighted = toggleHighlighted_;
    look.loading = loading_;
    look.title = title();
    look.image = image();
    cell_.draw(*ctx, bounds(), look);
}
