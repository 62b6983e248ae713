/*
 * Draws a button whose label, picture and text colour are worked out at each draw from the follow
 * state, the pointer and whether the button is pressed. The setter and the mouse handlers
 * therefore only change their field and ask for a redraw. State 0 is also handled through alpha:
 * the button starts at 0 and fades in on the first other state.
 */
#include "PMFollowButton.h"

#include "DrawingContext.h"
#include "Font.h"
#include "Image.h"
#include "LocalizedStrings.h"
#include "StringDrawing.h"
#include "TextStyle.h"
#include "ViewAnimation.h"
#include "Window.h"

using foundation::localized;
using foundation::Rect;

PMFollowButton::PMFollowButton(const Rect &frame) : toolkit::Button(frame, Type::Custom) {
    setAlpha(0);
}

// A repeated state returns early, with neither fade nor redraw. Going from 0 to 2 fades alpha up
// to 1, while 2 to 1 finds alpha above 0 already and only redraws.
void PMFollowButton::setFollowState(int32_t state) {
    if (state == followState_) return;
    followState_ = state;
    toolkit::ViewAnimation::animate(kFadeDuration, [&] {
        if (state == 0) {
            if (alpha() > 0) setAlpha(0);
        } else if (alpha() <= 0) {
            setAlpha(1);
        }
    });
    setNeedsDisplay();
}

QString PMFollowButton::backgroundImageName() const {
    // The order matters: pressed beats hover, and hover beats selected, so a followed user's
    // button under the pointer takes the hover picture together with "Unfollow".
    if (isTracking()) return QStringLiteral("toolbar-button-highlighted");
    if (hovering()) return QStringLiteral("toolbar-button-hover");
    if (followState_ == 1 || followState_ == 3) return QStringLiteral("toolbar-button-selected");
    return QStringLiteral("toolbar-button-normal");
}

bool PMFollowButton::whiteTextColor() const {
    // Mirrors the cases of backgroundImageName() that give the selected and highlighted pictures,
    // so change both together.
    return ((followState_ == 1 || followState_ == 3) && !hovering()) || isTracking();
}

QString PMFollowButton::label() const {
    if (followState_ == 1 || followState_ == 3) {
        if (hovering()) return localized("Unfollow");
        return followState_ == 3 ? localized("Mutual") : localized("Following");
    }
    if (followState_ == 0) return QString();
    return localized("Follow");
}

void PMFollowButton::redrawAnimated() {
    toolkit::ViewAnimation::animate(kFadeDuration, [&] { setNeedsDisplay(); });
}

void PMFollowButton::mouseEntered(const toolkit::Event &e) {
    if (!hovering_) {
        hovering_ = true;
        redrawAnimated();
    }
    toolkit::Button::mouseEntered(e);
}

void PMFollowButton::mouseExited(const toolkit::Event &e) {
    if (hovering_) {
        hovering_ = false;
        redrawAnimated();
    }
    toolkit::Button::mouseExited(e);
}

void PMFollowButton::drawRect(const Rect &r) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    ctx->clearRect(r);
    const bool background = dimsInBackground() && window() && !window()->isKeyWindow();
    const double a = background ? 0.5 : 1.0;
    if (auto image = toolkit::Image::named(backgroundImageName() + QStringLiteral(".png")))
        image->stretchable(6, 12)->drawInRect(*ctx, bounds(), toolkit::BlendMode::Normal, a);
    const QString text = label();
    if (text.isEmpty()) return;
    // The text dims less than the picture: in a dimmed background window a is 0.5 but t is 0.9;
    // otherwise both are 1.
    const double t = std::max(a, 0.9);
    toolkit::TextStyle style;
    style.font = toolkit::Font::boldSystemFont(11);
    style.lineBreak = toolkit::LineBreakMode::Clip;
    style.shadowBlur = 0;
    if (whiteTextColor()) {
        style.color = QColor::fromRgbF(1, 1, 1, float(t));
        style.shadowColor = QColor::fromRgbF(0, 0, 0, float(t));
        style.shadowOffset = foundation::Point(0, 1);
    } else {
        style.color = QColor::fromRgbF(0.2f, 0.2f, 0.2f, float(t));
        style.shadowColor = QColor::fromRgbF(1, 1, 1, 1);
        style.shadowOffset = foundation::Point(0, -1);
    }
    const auto size = toolkit::StringDrawing::size(text, style);
    const Rect b = bounds();
    toolkit::StringDrawing::draw(*ctx, text,
                                 Rect(b.x() + (b.width() - size.width) / 2,
                                      b.y() + (b.height() - size.height) / 2, size.width, size.height),
                                 style);
}
