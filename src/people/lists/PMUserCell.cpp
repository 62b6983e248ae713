/*
 * Paints a user row by hand, with the avatar as the one subview added here. setUser stores the
 * user and starts the avatar load; drawRect later reads the stored user, the mouse flags and
 * accessoryViewWidth to paint the background, name, badge and bio. The mouse handlers only change
 * the flags and ask for a redraw, animated except on the press itself. Reuse and removal from the
 * parent view cancel a running avatar load.
 */
#include "PMUserCell.h"

#include "DrawingContext.h"
#include "Font.h"
#include "Image.h"
#include "KQHeadImageView.h"
#include "KQWebImageView.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "PliroUser.h"
#include "StringDrawing.h"
#include "TextStyle.h"
#include "TextUtils.h"
#include "ViewAnimation.h"
#include "Window.h"

#include <QUrl>

using foundation::Rect;

PMUserCell::PMUserCell(int style, const QString &reuseIdentifier)
    : toolkit::TableViewCell(style, reuseIdentifier) {}

void PMUserCell::setUp() {
    avatarView_ = std::make_shared<KQHeadImageView>(Rect(10, 10, 50, 50));
    avatarView_->setAutoresizingMask(toolkit::FlexibleBottomMargin);
    avatarView_->setClipsToBounds(true);
    avatarView_->setBackgroundColor(Qt::transparent);
    avatarView_->setUserInteractionEnabled(false);
    addSubview(avatarView_);
    setMovesWindowWhenDragged(true);
}

void PMUserCell::setUser(const std::shared_ptr<PliroUser> &user) {
    // Compares pointers, not content: another object for the same user still loads its avatar
    // anew.
    if (user == user_) return;
    user_ = user;
    if (!avatarView_) return;
    // Stops the previous user's load first, so that a late picture does not land on this user's
    // row.
    avatarView_->cancelCurrentImageLoad();
    if (!user_) {
        avatarView_->setImageWithURL(QUrl(), KQWebImageView::AvatarStyle);
    } else {
        // On a screen with more than one pixel per point the large picture is taken, to fill the
        // 50 points sharply.
        const bool large = layer().contentsScale() > 1;
        avatarView_->setImageWithURL(QUrl(large ? user_->profileLargeImageUrl() : user_->profileImageUrl()),
                                     KQWebImageView::AvatarStyle);
    }
    setNeedsDisplay();
}

void PMUserCell::layoutSubviews() {
    toolkit::TableViewCell::layoutSubviews();
    if (avatarView_) avatarView_->setFrame(Rect(10, 10, 50, 50));
}

void PMUserCell::prepareForReuse() {
    if (avatarView_) {
        avatarView_->cancelCurrentImageLoad();
        avatarView_->setLoaded(false);
    }
    toolkit::TableViewCell::prepareForReuse();
}

void PMUserCell::willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) {
    toolkit::TableViewCell::willMoveToSuperview(newSuperview);
    // A null parent means the row is leaving the view tree, so its picture is no longer needed.
    if (!newSuperview && avatarView_) avatarView_->cancelCurrentImageLoad();
}

void PMUserCell::updateViewAnimated() {
    toolkit::ViewAnimation::animate(0.3, [&] { setNeedsDisplay(); });
}

void PMUserCell::mouseEntered(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseEntered(e);
    // The check lets a repeated enter pass without starting another animation.
    if (!cellFlags_.isMouseInside) {
        cellFlags_.isMouseInside = true;
        updateViewAnimated();
    }
}

void PMUserCell::mouseExited(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseExited(e);
    if (cellFlags_.isMouseInside) {
        cellFlags_.isMouseInside = false;
        updateViewAnimated();
    }
}

void PMUserCell::mouseDown(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseDown(e);
    cellFlags_.isTracking = true;
    // The pressed look appears at once; only its release fades.
    setNeedsDisplay();
}

void PMUserCell::mouseUp(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseUp(e);
    cellFlags_.isTracking = false;
    updateViewAnimated();
}

void PMUserCell::mouseDragged(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseDragged(e);
    // The first move of a drag ends the pressed look; later moves find the flag cleared and do
    // nothing.
    if (cellFlags_.isTracking) {
        cellFlags_.isTracking = false;
        updateViewAnimated();
    }
}

void PMUserCell::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect b = bounds();
    const double W = b.width(), H = b.height();
    const bool pressed = cellFlags_.isTracking || isSelected(); // a row chosen by keys looks pressed
    PUIDrawCellBackground(*ctx, pressed ? 8 : 0, cellFlags_.isMouseInside, b);
    if (!user_) return;
    // The same sum as textWidth. A row 320 wide with a 70-point accessory leaves 320 - 80 - 70 -
    // 15 = 155 for the text; without an accessory it leaves 225.
    const double N = W - 80 - accessoryViewWidth() - 15;
    foundation::Size nameSize;
    // What is shown is bounded: a row draws a line of the name and two lines of the bio,
    // so a line's bound covers both.
    const QString screenName = foundation::boundedLine(user_->screenName());
    if (!screenName.isEmpty()) {
        toolkit::TextStyle style;
        style.font = toolkit::Font::boldSystemFont(13);
        style.lineBreak = toolkit::LineBreakMode::TruncateTail;
        double grey = 0.2;
        // White on the pressed background comes first, then mid grey in a window that is not key,
        // else dark grey. A row outside any window counts as dark.
        if (pressed)
            grey = 1.0;
        else if (window() && !window()->isKeyWindow())
            grey = 0.5;
        style.color = QColor::fromRgbF(float(grey), float(grey), float(grey), 1);
        // The width is measured on the truncated name, so the badge follows what is really
        // visible. Capped at N, it puts the badge at N + 73 at most, which is 228 when N is 155.
        const QString shown = toolkit::StringDrawing::truncated(screenName, style, N);
        nameSize = toolkit::StringDrawing::size(shown, style);
        nameSize.width = std::min(nameSize.width, N);
        toolkit::StringDrawing::draw(*ctx, screenName, Rect(70, H - 30, N, 20), style);
    }
    const char *badge = user_->verified() ? "verified.png" : user_->isDaren() ? "daren.png" : nullptr;
    if (badge)
        if (auto image = toolkit::Image::named(QString::fromLatin1(badge)))
            image->drawInRect(*ctx, Rect(nameSize.width + 70 + 3, H - 30 + 20 - 16, 12, 13),
                              toolkit::BlendMode::Normal, 0.75);
    toolkit::TextStyle bio;
    bio.font = PUIFontAdditions::lightDefaultFontOfSize(12);
    bio.lineBreak = toolkit::LineBreakMode::WordWrap;
    bio.color = pressed ? QColor::fromRgbF(1, 1, 1, 0.75f) : QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1);
    const QString text = user_->description().isEmpty()
                             ? QStringLiteral("暂无介绍")
                             : foundation::boundedText(user_->description(), foundation::kMaximumLineLength);
    // In a row 70 high the bio takes y 5 to 40 and the name 40 to 60, so the two meet without
    // overlapping.
    toolkit::StringDrawing::draw(*ctx, text, Rect(70, 5, N, H - 35), bio);
}
