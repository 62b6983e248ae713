/*
 * Draws a message row by hand, with the avatar as its one added subview. The table asks
 * heightForMessage for the row's height, then drawRect measures the text again with the same
 * limits and places bubble, text and time through layoutForTextSize, so these three must change
 * together. The setters mark the row for layout and display; the hover handlers merely ask for a
 * redraw. A click released on the avatar pushes the sender's screen onto the column.
 */
#include "PMMessageCell.h"

#include "DrawingContext.h"
#include "HostView.h"
#include "KQDateFormatter.h"
#include "PMMessageBubbleImage.h"
#include "PMUserAvatarView.h"
#include "PUIColumnContainer.h"
#include "PUIDrawingFunctions.h"
#include "PUIViewController.h"
#include "PUIViewHierarchy.h"
#include "PliroDirectMessage+MessageAdditions.h"
#include "PliroDirectMessage.h"
#include "StringDrawing.h"
#include "TableView.h"
#include "TextStyle.h"

#include <algorithm>

using foundation::Rect;
using foundation::Size;

PMMessageCell::PMMessageCell(int style, const QString &reuseIdentifier)
    : toolkit::TableViewCell(style, reuseIdentifier) {
    // The drawing fills the row before the bubble: the bitmap is copied, not
    // blended, and hides the screen's background beneath it.
    setOpaque(true);
}

std::shared_ptr<PMMessageCell> PMMessageCell::create(const QString &reuseIdentifier) {
    auto cell = std::make_shared<PMMessageCell>(0, reuseIdentifier);
    cell->setUp();
    return cell;
}

void PMMessageCell::setUp() {
    // The frame is provisional; layoutSubviews moves the avatar to its side once the row's width
    // and message are known.
    avatarView_ = std::make_shared<PMUserAvatarView>(Rect(0, 0, kAvatarSize, kAvatarSize));
    addSubview(avatarView_);
    contentRenderer_ = PUIAttributedTextRenderer::create();
    // A text taller than the bubble's limit is drawn as it was measured: the lines
    // that fit, never below the bubble over the time.
    contentRenderer_->setTruncatesLastVisibleLine(true);
    setTextRenderers({contentRenderer_});
}

const toolkit::Font &PMMessageCell::textFont() {
    static const toolkit::Font f = toolkit::Font::systemFont(13);
    return f;
}

const toolkit::Font &PMMessageCell::timeFont() {
    static const toolkit::Font f = toolkit::Font::systemFont(11);
    return f;
}

const QColor &PMMessageCell::timeColor() {
    static const QColor c = PUIColorWithHexAlpha(0x8E9396, 1);
    return c;
}

double PMMessageCell::heightForMessage(const std::shared_ptr<PliroDirectMessage> &message,
                                       const toolkit::TableView &tableView) {
    return heightForMessage(message, tableView.bounds().width());
}

// A text 14 high gives 14 + 48 = 62. Without a message the sum is 48, so the minimum of 60
// applies. The width passed in must match the width the row is drawn at, or the lines wrap
// differently from what was measured.
double PMMessageCell::heightForMessage(const std::shared_ptr<PliroDirectMessage> &message,
                                       double tableWidth) {
    double textHeight = 0;
    if (message)
        textHeight = PliroDirectMessageMessageAdditions::textSize(
                         *message, maximumTextWidthForCellWidth(tableWidth), kMaximumTextHeight)
                         .height;
    return std::max(textHeight + 20 + 18 + 10, kMinimumHeight);
}

// With W = 400 and a text 100 wide, an own message has its text at x 212 and its bubble from 201
// to 330, which is also the right edge of the time. A received one has its bubble from 68 to 197,
// with the time starting at 68. Both sides leave 8 points between bubble and avatar.
PMMessageCell::Layout PMMessageCell::layoutForTextSize(Size textSize, double W, bool mine, bool bottom) {
    // The minimums keep the bubble at 42 × 32 or more, just above the picture's 40 × 31, so the
    // picture is stretched and not squeezed.
    const double w = std::max(textSize.width, 13.0);
    const double h = std::max(textSize.height, 14.0);
    const double textX = mine ? W - 50 - 12 - 8 - 18 - w : 86;
    const double marginLeft = mine ? 11 : 18;
    const double textY = bottom ? 41 : 31;
    const double timeY = bottom ? 10 : 0;
    Layout l;
    l.text = Rect(textX, textY, w, h);
    // The bubble sits 11 below the text and rises 7 above it. For a text 14 high in its row of 62
    // it spans 20 to 52, or 30 to 62 in the bottom row, where the lift uses up the space above it.
    l.bubble = Rect(textX - marginLeft, textY - 11, w + 29, h + 18);
    l.time = mine ? Rect(0, timeY, W - 70, 20) : Rect(68, timeY, W - 68, 20);
    l.timeAlignedRight = mine;
    return l;
}

Rect PMMessageCell::avatarFrame(double W, bool mine, bool bottom) {
    const double x = mine ? W - 12 - kAvatarSize : 10;
    return Rect(x, bottom ? 15 : 5, kAvatarSize, kAvatarSize);
}

bool PMMessageCell::mine() const {
    return message_ && message_->isMine();
}

void PMMessageCell::setBottom(bool b) {
    if (b == bottom_) return;
    bottom_ = b;
    setNeedsLayout();
    setNeedsDisplay();
}

void PMMessageCell::setMessage(const std::shared_ptr<PliroDirectMessage> &message) {
    // Compares pointers, not contents: a message changed in place and set again causes no redraw
    // here.
    if (message == message_) return;
    // Must come before the selection colour is chosen, because mine() reads message_.
    message_ = message;
    if (avatarView_) avatarView_->setUser(message_ ? message_->sender() : nullptr);
    if (contentRenderer_)
        contentRenderer_->setTextSelectionColor(
            mine() ? QColor() : QColor::fromRgbF(225.0f / 255, 239.0f / 255, 1.0f, 0.8f));
    setNeedsLayout();
    setNeedsDisplay();
}

void PMMessageCell::layoutSubviews() {
    toolkit::TableViewCell::layoutSubviews();
    if (avatarView_) avatarView_->setFrame(avatarFrame(bounds().width(), mine(), bottom_));
}

void PMMessageCell::prepareForReuse() {
    // The cancelled load must start again even when the row gets the same message back.
    if (avatarView_) {
        avatarView_->cancelCurrentImageLoad();
        avatarView_->setUser(nullptr);
    }
    // Emptying message_ lets setMessage get past its equality test when the same message comes
    // back, which sets the avatar's user again.
    message_.reset();
    toolkit::TableViewCell::prepareForReuse();
}

// No hover flag is kept; drawRect asks the host whether the pointer is inside and picks the time
// text from that.
void PMMessageCell::mouseEntered(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseEntered(e);
    setNeedsDisplay();
}

void PMMessageCell::mouseExited(const toolkit::Event &e) {
    toolkit::TableViewCell::mouseExited(e);
    setNeedsDisplay();
}

void PMMessageCell::mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) {
    toolkit::TableViewCell::mouseUpFromSubview(e, subview);
    if (!avatarView_ || &subview != avatarView_.get() || !message_) return;
    const auto sender = message_->sender();
    if (!sender) return; // the placeholder leads nowhere
    // A press that began on the avatar but was released outside it opens nothing.
    if (!avatarView_->bounds().contains(avatarView_->localPoint(e))) return;
    auto controller = PUIViewHierarchy::firstAvailableViewController(*this);
    auto screen = std::dynamic_pointer_cast<PUIViewController>(controller);
    if (auto column = screen ? screen->columnViewController() : nullptr)
        column->pushUserViewControllerWithUser(sender, account_);
}

void PMMessageCell::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx || !message_) return;
    const auto &formatter = KQDateFormatter::shared();
    timeString_ = formatter.stringForTime(message_->date());
    const Rect b = bounds();
    const double W = b.width();
    // Clears the whole row, while the fill below covers just the dirty rectangle.
    ctx->clearRect(b);
    ctx->save();
    // A message chosen by keys sits on a light tint of the selection colour.
    PUIFillRectWithHexColor(*ctx, isSelected() ? 0xD6E4F8 : 0xEFEFEF, 1, dirty);

    const bool own = mine();
    // Same width rule and height limit as heightForMessage, so in a row as wide as the table the
    // text gets the space that was reserved for it.
    const Size measured = PliroDirectMessageMessageAdditions::textSize(
        *message_, maximumTextWidthForCellWidth(W), kMaximumTextHeight);
    const Layout l = layoutForTextSize(measured, W, own, bottom_);
    // Read at each drawing, so a row that moves to a screen of another scale gets the matching
    // picture. If no picture is found, the text is still drawn, without a bubble.
    const double scale = layer().contentsScale();
    if (auto bubble = own ? PMMessageBubbleImage::rightStretchableImageWithScale(scale)
                          : PMMessageBubbleImage::leftStretchableImageWithScale(scale))
        bubble->drawInRect(*ctx, l.bubble);

    if (contentRenderer_) {
        contentRenderer_->setAttributedText(
            PliroDirectMessageMessageAdditions::pui_attributedText(*message_));
        contentRenderer_->setFrame(l.text);
        contentRenderer_->drawInContext(*ctx, false);
    }

    auto *host = hostView();
    const bool hovered = host && host->isTrackingPointerInside(*this);
    if (hovered) {
        drawnTimeText_ = formatter.middleStringForTime(message_->date());
        drawnTimeAlpha_ = 1;
    } else {
        // Set after the bubble and the text are drawn, so just the time is faded; the restore at
        // the end brings the opacity back.
        ctx->setAlpha(0.6);
        drawnTimeText_ = timeString_;
        drawnTimeAlpha_ = 0.6;
    }
    if (!drawnTimeText_.isEmpty()) {
        toolkit::TextStyle style;
        style.font = timeFont();
        style.color = timeColor();
        style.alignment = l.timeAlignedRight ? toolkit::TextAlignment::Right : toolkit::TextAlignment::Left;
        style.lineBreak = toolkit::LineBreakMode::TruncateMiddle;
        toolkit::StringDrawing::draw(*ctx, drawnTimeText_, l.time, style);
    }
    ctx->restore();
}
