/*
 * Draws a conversation row directly, with the avatar as the one subview it adds. Setting a
 * conversation starts the avatar load, while the marker, name and text are read from the
 * conversation at each draw, so a change in them needs only a redraw. A running load is cancelled
 * when the cell is reused, changes conversation or is destroyed, so that a late image does not
 * appear in another row.
 */
#include "PMConversationCell.h"

#include "DrawingContext.h"
#include "Font.h"
#include "Image.h"
#include "KQHeadImageView.h"
#include "PUIAttributedText.h"
#include "PUIDrawingFunctions.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroUser.h"
#include "StringDrawing.h"
#include "TextStyle.h"

#include <QUrl>

#include <cmath>

using foundation::Rect;

PMConversationCell::PMConversationCell(int style, const QString &reuseIdentifier)
    : toolkit::TableViewCell(style, reuseIdentifier) {}

PMConversationCell::~PMConversationCell() {
    if (avatarView_) avatarView_->cancelCurrentImageLoad();
}

std::shared_ptr<PMConversationCell> PMConversationCell::create(const QString &reuseIdentifier) {
    auto cell = std::make_shared<PMConversationCell>(0, reuseIdentifier);
    cell->avatarView_ = std::make_shared<KQHeadImageView>(avatarRect());
    // The avatar takes no clicks of its own, so a click on it counts as one on the row.
    cell->avatarView_->setUserInteractionEnabled(false);
    cell->addSubview(cell->avatarView_);
    return cell;
}

QString PMConversationCell::markerImageName() const {
    if (!conversation_) return QString();
    // Unread is tested first, so a conversation that is both unread and replied to shows the
    // unread marker.
    if (conversation_->hasUnreadMessages()) return QStringLiteral("unread-indicator.png");
    if (conversation_->isRepliedTo()) return QStringLiteral("mini-reply.png");
    return QString();
}

void PMConversationCell::setConversation(
    const std::shared_ptr<PliroDirectMessageConversation> &conversation) {
    // The test compares pointers. The same object keeps its avatar load, and the redraw below
    // still picks up its new messages.
    if (conversation != conversation_) {
        conversation_ = conversation;
        if (avatarView_) {
            avatarView_->cancelCurrentImageLoad();
            const auto user = conversation_ ? conversation_->correspondent() : nullptr;
            QUrl url;
            if (user)
                url = QUrl(layer().contentsScale() > 1 ? user->profileLargeImageUrl()
                                                       : user->profileImageUrl());
            // The call is made even without a correspondent, then with an empty URL.
            avatarView_->setImageWithURL(url, KQWebImageView::AvatarStyle);
        }
    }
    setNeedsDisplay();
}

void PMConversationCell::layoutSubviews() {
    toolkit::TableViewCell::layoutSubviews();
    if (avatarView_) avatarView_->setFrame(avatarRect());
}

void PMConversationCell::prepareForReuse() {
    // The cancelled load must start again even when the row gets the same conversation back.
    if (avatarView_) avatarView_->cancelCurrentImageLoad();
    conversation_.reset();
    toolkit::TableViewCell::prepareForReuse();
}

void PMConversationCell::setSelected(bool selected, bool animated) {
    // Read before the base call, after which isSelected() would already give the new value.
    const bool changed = selected != isSelected();
    toolkit::TableViewCell::setSelected(selected, animated);
    if (changed) setNeedsDisplay();
}

void PMConversationCell::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect b = bounds();
    const double W = b.width(), H = b.height();
    // The background is painted before the null check, so a cell without a conversation still gets
    // one.
    PUIDrawCellBackground(*ctx, isSelected() ? 2 : 1, false, b);
    if (!conversation_) return;

    const QString marker = markerImageName();
    if (!marker.isEmpty())
        if (auto image = toolkit::Image::named(marker)) {
            const Rect strip = disclosureRect();
            const foundation::Size s = image->size();
            // Centres the image in the 27-point strip on whole points. An image 10 wide gives 13.5
            // - 5 = 8.5, rounded to 9.
            const Rect at(std::round(strip.midX() - s.width / 2), std::round(strip.midY() - s.height / 2),
                          s.width, s.height);
            image->drawInRect(*ctx, at);
        }

    if (const auto user = conversation_->correspondent()) {
        toolkit::TextStyle name;
        name.font = toolkit::Font::boldSystemFont(14);
        name.color = Qt::black;
        name.lineBreak = toolkit::LineBreakMode::TruncateTail;
        // The avatar ends at 77, so 87 leaves a gap of 10, and W - 97 leaves another 10 on the
        // right. In a row 70 high the name takes y 40 to 60 and the message 8 to 38, so they do
        // not overlap.
        toolkit::StringDrawing::draw(*ctx, user->screenName(), Rect(87, H - 30, W - 97, 20), name);
    }
    if (const auto message = conversation_->mostRecentMessage()) {
        toolkit::TextStyle text;
        text.font = toolkit::Font::systemFont(12);
        text.color = QColor(128, 128, 128); // the toolkit's grey
        toolkit::StringDrawing::draw(*ctx, PUIAttributedText::boundedForDisplay(message->text()),
                                     Rect(87, 8, W - 97, H - 40), text);
    }
}
