/*
 * Shows a user's avatar beside three lines of text, the name, location and number, with an
 * optional icon in the upper right corner. The avatar is a subview whose clicks go on to the user
 * screen; the lines are drawn by three renderers, whose setters swap the string and ask for a
 * redraw. Renderer frames are computed in one place for both drawing and hit testing, so the two
 * agree on where a line is. Instances should come from create, which finishes what the constructor
 * can't.
 */
#include "PMUserProfileTableHeaderView.h"

#include "AttributedString.h"
#include "DrawingContext.h"
#include "Image.h"
#include "KQActionWebImageView.h"
#include "KQUserViewController.h"
#include "KQWebImageView.h"
#include "LocalizedStrings.h"
#include "PUIFontAdditions.h"
#include "ParagraphStyle.h"
#include "TextRenderer.h"

#include <QUrl>

using foundation::Rect;

namespace {

// white is a grey level from 0 to 255: 66 gives rgb(66, 66, 66). A line too long for its frame is
// cut at the tail.
toolkit::AttributedStringRef headerString(const QString &text, const toolkit::Font &font, int white) {
    auto s = std::make_shared<toolkit::AttributedString>(text);
    s->setFont(font);
    s->setColor(QColor(white, white, white));
    toolkit::ParagraphStyle p;
    p.lineBreakMode = toolkit::LineBreakMode::TruncateTail;
    s->setParagraphStyle(p, s->wholeRange());
    return s;
}

} // namespace

PMUserProfileTableHeaderView::PMUserProfileTableHeaderView(const Rect &frame) : PUIView(frame) {
    setBackgroundColor(Qt::transparent);
    setMovesWindowWhenDragged(true);
    nameRenderer_ = std::make_shared<toolkit::TextRenderer>();
    locationRenderer_ = std::make_shared<toolkit::TextRenderer>();
    userIDRenderer_ = std::make_shared<toolkit::TextRenderer>();
    avatarView_ = std::make_shared<KQActionWebImageView>(Rect(12, frame.height() - 60, 50, 50));
    avatarView_->setBackgroundColor(Qt::transparent);
    avatarView_->setAction([](foundation::Object &target, KQActionWebImageView &sender) {
        // The cast is unchecked and relies on create having made this header the target.
        static_cast<PMUserProfileTableHeaderView &>(target).viewAvatar(sender);
    });
}

std::shared_ptr<PMUserProfileTableHeaderView> PMUserProfileTableHeaderView::create(const Rect &frame) {
    // A shared pointer to the header exists only once make_shared has returned, so the avatar's
    // target is set here and not in the constructor.
    auto header = std::make_shared<PMUserProfileTableHeaderView>(frame);
    header->addSubview(header->avatarView_);
    header->avatarView_->setTarget(header);
    return header;
}

void PMUserProfileTableHeaderView::setVerifiedIconName(const QString &name) {
    verifiedIconName_ = name;
    setNeedsDisplay();
}

void PMUserProfileTableHeaderView::setName(const QString &name) {
    nameRenderer_->setAttributedString(headerString(name, PUIFontAdditions::boldDefaultFontOfSize(14), 66));
    setNeedsDisplay();
}

void PMUserProfileTableHeaderView::setLocation(const QString &location) {
    const QString text = location.isEmpty() ? foundation::localized("Earth") : location;
    locationRenderer_->setAttributedString(headerString(text, PUIFontAdditions::defaultFontOfSize(12), 90));
    setNeedsDisplay();
}

void PMUserProfileTableHeaderView::setUserID(const QString &userID) {
    userIDRenderer_->setAttributedString(
        headerString(QStringLiteral("#") + userID, PUIFontAdditions::defaultFontOfSize(12), 90));
    setNeedsDisplay();
}

void PMUserProfileTableHeaderView::setAvatarURL(const QString &url) {
    avatarView_->setImageWithURL(QUrl(url), KQWebImageView::AvatarStyle);
}

void PMUserProfileTableHeaderView::viewAvatar(KQActionWebImageView &sender) {
    if (auto c = userViewController()) c->viewAvatar(sender);
}

void PMUserProfileTableHeaderView::layoutRenderers() {
    const double W = bounds().width(), H = bounds().height();
    auto self = sharedView();
    // Each renderer gets its view on the first layout and keeps it; later calls only move the
    // frames.
    for (auto *r : {&nameRenderer_, &locationRenderer_, &userIDRenderer_})
        if (!(*r)->view()) (*r)->setView(self);
    // y counts from the bottom: at a height of 65 the name takes 37 to 54, the location 19 to 34
    // and the number 4 to 19.
    nameRenderer_->setFrame(Rect(70, H - 28, W - 100, 17));
    locationRenderer_->setFrame(Rect(70, H - 46, W - 100, 15));
    userIDRenderer_->setFrame(Rect(70, H - 61, W - 100, 15));
}

void PMUserProfileTableHeaderView::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    auto super = superview();
    const QColor fill = super ? super->backgroundColor() : QColor(Qt::transparent);
    // An invalid QColor reports an alpha of 255, so validity is tested as well.
    if (fill.isValid() && fill.alpha() > 0)
        ctx->fillRect(dirty, fill);
    else
        ctx->clearRect(dirty);
    layoutRenderers();
    nameRenderer_->drawInContext(*ctx, false);
    locationRenderer_->drawInContext(*ctx, false);
    userIDRenderer_->drawInContext(*ctx, false);
    if (!verifiedIconName_.isEmpty())
        if (auto icon = toolkit::Image::named(verifiedIconName_)) {
            const auto s = icon->size();
            const double W = bounds().width(), H = bounds().height();
            // In a header of 320 by 65, a 16-point icon lands at x 292 and y 39.
            icon->drawInRect(*ctx, Rect(W - s.width - 12, H - s.height - 10, s.width, s.height),
                             toolkit::BlendMode::Normal, 0.8);
        }
}

std::shared_ptr<toolkit::TextRenderer>
PMUserProfileTableHeaderView::textRendererAtPoint(foundation::Point p) {
    // Frames are set afresh, so a point is matched correctly before the first draw or after a
    // resize.
    layoutRenderers();
    for (const auto &r : {nameRenderer_, locationRenderer_, userIDRenderer_})
        if (r->frame().contains(p)) return r;
    return nullptr;
}
