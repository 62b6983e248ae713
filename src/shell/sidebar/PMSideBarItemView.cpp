/*
 * Draws one side-bar item, an account heading or a row icon, and turns a mouse release into a
 * delegate call. The setters for the look store a value and ask for a redraw when it changes;
 * drawRect builds glyph, glow and badge from those fields and the host's press state. A press runs
 * through mouseDown and mouseUp, with beginDrag called when it became a window move, and didDrag_
 * and overLight_ carry its state. The name pill in tooltip_ appears on entry; exit, release or
 * drag takes it out of the field before animating it away.
 */
#include "PMSideBarItemView.h"

#include "PMSideBarButtonStyleImage.h"
#include "PMSideBarView.h"

#include "Animator.h"
#include "DrawingContext.h"
#include "Event.h"
#include "Font.h"
#include "HostView.h"
#include "LayerTransaction.h"
#include "ParagraphStyle.h"
#include "StringDrawing.h"
#include "TextUtils.h"
#include "ViewAnimation.h"

#include <cmath>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

const QString kSelectedBackground = QStringLiteral("TabBarItemSelectedBackground.png");
const QString kGlow = QStringLiteral("TabBarGlow.png");

// Used both to measure the pill and to draw its text, so the two agree on the width. Without
// HelveticaNeue the system font stands in at the same size.
toolkit::TextStyle tooltipStyle() {
    toolkit::TextStyle style;
    style.font =
        toolkit::Font::named(QStringLiteral("HelveticaNeue"), 16).value_or(toolkit::Font::systemFont(16));
    style.color = Qt::white;
    style.alignment = toolkit::TextAlignment::Center;
    return style;
}

QColor glowBlue(double alpha = 1.0) {
    QColor c(81, 216, 251);
    c.setAlphaF(float(alpha));
    return c;
}

QColor whiteAt(double alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

} // namespace

// drawRect dims rows in a background window, so a change of key window has to redraw. Moving the
// window from here is why mouseUp must tell a click from a drag.
PMSideBarItemView::PMSideBarItemView(const Rect &frame) : PUIView(frame) {
    setOpaque(false);
    setMovesWindowWhenDragged(true);
    setRedrawsOnKeyWindowChange(true);
}

PMSideBarItemView::~PMSideBarItemView() = default;

// Rows just test for a value above 0; a heading reads the four low bits as separate marks, so its
// value is not a count.
void PMSideBarItemView::setBadge(int64_t b) {
    if (b == badge_) return;
    badge_ = b;
    setNeedsDisplay();
}

void PMSideBarItemView::setHighlight(bool h) {
    if (h == highlight_) return;
    highlight_ = h;
    setNeedsDisplay();
}

void PMSideBarItemView::setImageName(const QString &name) {
    if (name == imageName_) return;
    imageName_ = name;
    setNeedsDisplay();
}

void PMSideBarItemView::setImage(toolkit::ImageRef image) {
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
}

void PMSideBarItemView::setSectionHeading(bool h) {
    if (h == sectionHeading_) return;
    sectionHeading_ = h;
    setNeedsDisplay();
}

void PMSideBarItemView::setSectionHeadingSelected(bool s) {
    if (s == sectionHeadingSelected_) return;
    sectionHeadingSelected_ = s;
    setNeedsDisplay();
}

std::shared_ptr<PMSideBarView> PMSideBarItemView::sidebarView() const {
    return closestSuperviewOfClass<PMSideBarView>();
}

// A set image wins over the name, and a null image falls back to it. With neither, drawRect draws
// nothing, badge included.
toolkit::ImageRef PMSideBarItemView::sourceImage() const {
    if (image_ && !image_->isNull()) return image_;
    if (imageName_.isEmpty()) return nullptr;
    auto named = toolkit::Image::named(imageName_);
    return named && !named->isNull() ? named : nullptr;
}

bool PMSideBarItemView::isPressed() const {
    auto *host = hostView();
    return host && host->isTrackingPressInside(*this);
}

// --- Drawing

void PMSideBarItemView::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    toolkit::ImageRef source = sourceImage();
    if (!ctx || !source) return;
    const double scale = ctx->scale();
    const Rect b = bounds();

    if (sectionHeading_) {
        // The avatar at 48 × 48 with rounded corners, in the view's pixels.
        source =
            toolkit::Image::draw(Size(kAvatarSide, kAvatarSide), scale,
                                 [&](toolkit::DrawingContext &c, const Rect &r) { source->drawInRect(c, r); })
                ->rounded(kAvatarCornerRadius);
    }
    const Size size = source->size();
    // Centres the picture on whole points: 48 in a width of 73 gives 12.5, floored to 12.
    const Rect R(std::floor(b.minX() + (b.width() - size.width) / 2),
                 std::floor(b.minY() + (b.height() - size.height) / 2), size.width, size.height);
    const bool pressed = isPressed() && !didDrag_;

    // The glyph: the avatar, or the icon's shape filled with its look, under an inner shadow.
    const auto glyph = toolkit::Image::draw(size, scale, [&](toolkit::DrawingContext &g, const Rect &r) {
        QColor highlightColour;
        QColor shadowFill;
        if (sectionHeading_) {
            double a = sectionHeadingSelected_ ? 1.0 : 0.6;
            if (pressed) a *= 0.8;
            source->drawInRect(g, r, toolkit::BlendMode::Normal, a);
            highlightColour = whiteAt(0.4);
            shadowFill = QColor::fromRgbF(0, 0, 0, sectionHeadingSelected_ ? 1.0f : 0.5f);
        } else {
            if (pressed || highlight_) {
                if (auto background = toolkit::Image::named(kSelectedBackground)) {
                    const Size bs = background->size();
                    background->drawInRect(
                        g, Rect(std::floor((r.width() - bs.width) / 2), 0, bs.width, bs.height));
                }
                highlightColour = Qt::white;
            } else {
                highlightColour = whiteAt(0.8);
                PMSideBarButtonStyleImage::fillRowGradient(g, r);
            }
            // Keep only the icon's shape.
            source->drawInRect(g, r, toolkit::BlendMode::DestinationIn);
            shadowFill = QColor::fromRgbF(0.77f, 0.85f, 0.96f);
        }
        // One device pixel in points, 0.5 at scale 2, keeps the etched edge equally fine whatever
        // the scale.
        const double pixel = 1.0 / scale;
        if (auto inner = source->innerShadow(shadowFill, highlightColour, Point(0, -pixel), pixel))
            inner->drawInRect(g, r, toolkit::BlendMode::Overlay);
    });

    // The glow pass.
    QColor shadowColour = Qt::black;
    Point shadowOffset(0, -1);
    double blur = 4;
    if (pressed) {
        shadowColour = glowBlue();
        shadowOffset = Point(0, 0);
        blur = 6;
        // Drawing records the pressed look here; beginDrag reads it later to know whether there is
        // a glow to fade out.
        overLight_ = true;
    } else {
        overLight_ = false;
    }
    if (!sectionHeading_ && highlight_ && !overLight_) {
        shadowColour = glowBlue(0.4);
        shadowOffset = Point(0, 0);
        blur = 8;
    }
    const bool twice = overLight_;
    // Five extra points on each side leave room for the glow; the final draw moves back by 5 to
    // land the glyph on R.
    const auto glow = toolkit::Image::draw(Size(size.width + 10, size.height + 10), scale,
                                           [&](toolkit::DrawingContext &g, const Rect &) {
                                               // The glyph was finished as one image first, so the
                                               // shadow falls around the whole shape and not around
                                               // each layer of it.
                                               g.setShadow(shadowOffset, blur, shadowColour);
                                               const Rect at(5, 5, size.width, size.height);
                                               glyph->drawInRect(g, at);
                                               if (twice)
                                                   glyph->drawInRect(g, at, toolkit::BlendMode::Normal, 0.5);
                                           });

    // In a background window the unselected rows recede.
    const double alpha = (isWindowKey() || sectionHeading_ || highlight_) ? 1.0 : 0.8;
    glow->drawInRect(*ctx, Rect(R.minX() - 5, R.minY() - 5, R.width() + 10, R.height() + 10),
                     toolkit::BlendMode::Normal, alpha);

    if (badge_ > 0) {
        auto mark = toolkit::Image::named(kGlow);
        if (!mark) return;
        if (sectionHeading_) {
            if (sectionHeadingSelected_) return;
            for (int i = 0; i < 4; ++i) {
                if (!(badge_ & (int64_t(1) << i))) continue;
                // Badge 5 has bits 0 and 2 set. With a height of 60 their marks go to y 42 and 18:
                // the first ends at 54, level with the avatar's top, and four 12-point slots fill
                // its 48 points.
                const double y = b.height() - 12.0 * (i + 1) - (b.height() - kAvatarSide) / 2;
                mark->drawInRect(*ctx, Rect(b.width() - 10, y, 10, 12), toolkit::BlendMode::DestinationAtop);
            }
        } else {
            // DestinationAtop puts the mark behind what is already drawn, so the badge has to
            // follow the glow.
            const Size ms = mark->size();
            mark->drawInRect(*ctx,
                             Rect(b.width() - ms.width, (b.height() - ms.height) / 2, ms.width, ms.height),
                             toolkit::BlendMode::DestinationAtop);
        }
    }
}

// --- Tool tip

void PMSideBarItemView::setToolTip(const QString &whole) {
    // The drawn tip is one bounded line (a heading's is the account's screen name).
    const QString title = foundation::boundedLine(whole);
    // A pill already on screen keeps its old title until the next entry, whatever is set here.
    if (tooltipString_ && tooltipString_->string() == title) return;
    auto text = std::make_shared<toolkit::AttributedString>(title);
    const auto style = tooltipStyle();
    text->setFont(style.font);
    text->setColor(style.color);
    toolkit::ParagraphStyle paragraph;
    paragraph.alignment = 1;
    text->setParagraphStyle(paragraph, text->wholeRange());
    tooltipString_ = std::move(text);
}

Rect PMSideBarItemView::tooltipRect() const {
    const QString title = tooltipString_ ? tooltipString_->string() : QString();
    const double width = toolkit::StringDrawing::size(title, tooltipStyle(), Size(400, 0)).width;
    return Rect(0, 0, width + 18, kTooltipHeight);
}

void PMSideBarItemView::drawTooltip(const Rect &rect) {
    if (tooltip_) removeTooltip(tooltip_);
    auto pill = std::make_shared<PUIView>(rect);
    pill->setOpaque(false);
    pill->setUserInteractionEnabled(false);
    pill->layer().setCornerRadius(rect.height() / 2);
    pill->setClipsToBounds(true);
    const QString title = tooltipString_ ? tooltipString_->string() : QString();
    // The title is captured by value because drawing happens later, when tooltipString_ may hold
    // another text.
    pill->setDrawingClosure([title](toolkit::View &view, toolkit::DrawingContext &ctx, const Rect &) {
        const Rect r = view.bounds();
        // Clearing first stops the translucent black from building up over repeated draws.
        ctx.clearRect(r);
        ctx.fillRect(r, QColor::fromRgbF(0, 0, 0, 0.3f));
        auto style = tooltipStyle();
        style.shadowColor = Qt::black;
        style.shadowOffset = Point(0, -2);
        style.shadowBlur = 5;
        const double textHeight = toolkit::StringDrawing::size(title, style, Size(r.width(), 0)).height;
        // With a pill 30 high and text 20 high the inset is 4, giving the text a box of 22.
        const double inset = (r.height() - textHeight) / 2 - 1;
        toolkit::StringDrawing::draw(
            ctx, title, Rect(r.minX(), r.minY() + inset, r.width(), r.height() - 2 * inset), style);
    });
    tooltip_ = pill;
}

void PMSideBarItemView::removeTooltip(const std::shared_ptr<PUIView> &pill) {
    if (!pill) return;
    if (pill == tooltip_) tooltip_.reset();
    pill->removeFromSuperview();
}

namespace {

Rect tooltipFrameAt(const PUIView &pill, const Rect &bounds, double x) {
    const Rect f = pill.frame();
    return Rect(x, bounds.minY() + (bounds.height() - f.height()) / 2, f.width(), f.height());
}

} // namespace

void PMSideBarItemView::mouseEntered(const toolkit::Event &e) {
    PUIView::mouseEntered(e);
    drawTooltip(tooltipRect());
    auto pill = tooltip_;
    const Rect b = bounds();
    // The start state is set before the animation: at an item width of 72 the pill fades in while
    // sliding from 62 to 82.
    toolkit::LayerTransaction::perform([&] {
        pill->setFrame(tooltipFrameAt(*pill, b, b.width() - 10));
        pill->setAlpha(0);
        addSubview(pill);
    });
    toolkit::ViewAnimation::animate(
        kTooltipFadeInDuration,
        [&] {
            pill->setAlpha(1);
            pill->setFrame(tooltipFrameAt(*pill, b, b.width() + 10));
        },
        {}, kTooltipFadeInDelay);
}

void PMSideBarItemView::mouseExited(const toolkit::Event &e) {
    PUIView::mouseExited(e);
    // Emptying the field at once lets a new entry make its own pill while this one fades. The
    // completion holds it weakly and does nothing if it is already gone.
    auto pill = std::move(tooltip_);
    tooltip_.reset();
    if (!pill) return;
    std::weak_ptr<PUIView> weakPill = pill;
    const Rect b = bounds();
    toolkit::ViewAnimation::animate(
        kTooltipFadeOutDuration,
        [&] {
            pill->setAlpha(0);
            pill->setFrame(tooltipFrameAt(*pill, b, b.width() - 10));
        },
        [weakPill](bool) {
            if (auto p = weakPill.lock()) p->removeFromSuperview();
        });
}

void PMSideBarItemView::tooltipNudge() {
    if (!tooltip_) return;
    auto pill = tooltip_;
    // A fade-in may still be running; left alone it would go on changing the alpha and frame set
    // below.
    toolkit::Animator::shared().removeAllAnimations(pill.get());
    toolkit::Animator::shared().removeAllAnimations(&pill->layer());
    toolkit::ViewAnimation::performWithoutAnimation([&] {
        pill->setAlpha(1);
        pill->setFrame(tooltipFrameAt(*pill, bounds(), bounds().width() + 5));
    });
}

void PMSideBarItemView::tooltipSlideOut() {
    auto pill = std::move(tooltip_);
    tooltip_.reset();
    if (!pill) return;
    std::weak_ptr<PUIView> weakPill = pill;
    // Starts from wherever the pill stands: after a nudge on a 72-wide item, from 77 to 177.
    const Rect f = pill->frame();
    toolkit::ViewAnimation::animate(
        kTooltipReleaseDuration,
        [&] {
            pill->setAlpha(0);
            pill->setFrame(Rect(f.minX() + 100, f.minY(), f.width(), f.height()));
        },
        [weakPill](bool) {
            if (auto p = weakPill.lock()) p->removeFromSuperview();
        },
        kTooltipReleaseDelay);
}

void PMSideBarItemView::tooltipFade() {
    auto pill = std::move(tooltip_);
    tooltip_.reset();
    if (!pill) return;
    std::weak_ptr<PUIView> weakPill = pill;
    toolkit::ViewAnimation::animate(
        kTooltipDragFadeDuration, [&] { pill->setAlpha(0); },
        [weakPill](bool) {
            if (auto p = weakPill.lock()) p->removeFromSuperview();
        });
}

// --- Mouse

void PMSideBarItemView::mouseDown(const toolkit::Event &e) {
    // Cleared before the redraw, since drawRect shows no pressed look while didDrag_ is set.
    didDrag_ = false;
    redraw();
    tooltipNudge();
    // Set without waiting for drawRect, so a drag that starts before the next repaint still finds
    // a glow to fade.
    overLight_ = true;
    PUIView::mouseDown(e);
}

// Returns whether a crossfade has begun, so that mouseUp leaves out its plain redraw. didDrag_ is
// set first because the new picture must come out unpressed.
bool PMSideBarItemView::beginDrag() {
    didDrag_ = true;
    const bool faded = overLight_;
    if (overLight_) {
        redrawWithCrossfade(0.3);
        overLight_ = false;
    }
    tooltipFade();
    return faded;
}

void PMSideBarItemView::mouseDragged(const toolkit::Event &e) {
    // Motion under the drag distance stays part of a click; the host starts the
    // window move (and ends the press) once the pointer has gone further.
    PUIView::mouseDragged(e);
}

void PMSideBarItemView::mouseUp(const toolkit::Event &e) {
    // The host ends a press that became a window move with this release.
    auto *host = hostView();
    // (The pressed look is already fading out when the drag began with it.)
    if (!(host && host->isMovingWindow() && beginDrag())) redraw();
    // After a drag tooltipFade has already emptied tooltip_, so this does nothing; the slide
    // belongs to a click.
    tooltipSlideOut();
    PUIView::mouseUp(e);
    if (didDrag_) {
        didDrag_ = false;
        return;
    }
    auto d = delegate();
    // The delegate gets null for the side bar in these calls and must not dereference it. A double
    // click arrives as two releases, so the section is first selected and then reported as
    // double-clicked.
    if (sectionHeading_) {
        if (d) {
            if (e.clickCount() == 2)
                d->sidebarViewDoubleClickedSection(nullptr, section_);
            else
                d->sidebarViewDidSelectSection(nullptr, section_);
        }
        indexPath_ = toolkit::IndexPath(section_, 0);
        return;
    }
    if (!d) return;
    const int64_t row = indexPath_.row;
    // A click on the highlighted row counts as a double click however long after the first;
    // clickCount is not asked. Refused rows are still reported, through a call of their own.
    if (d->sidebarViewShouldSelectRow(nullptr, row)) {
        if (highlight_)
            d->sidebarViewDoubleClickedRow(nullptr, row);
        else
            d->sidebarViewDidSelectRow(nullptr, row);
    } else {
        d->sidebarViewDidClickShouldNotSelectRow(nullptr, row);
    }
}
