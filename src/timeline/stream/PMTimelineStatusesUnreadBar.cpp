#include "PMTimelineStatusesUnreadBar.h"

#include "DrawingContext.h"
#include "Image.h"
#include "LocalizedStrings.h"
#include "Path.h"
#include "StringDrawing.h"
#include "Window.h"

using foundation::Rect;

namespace {
// "unread_items_icon.png" when installed, else our own: a down arrow in a ring.
toolkit::ImageRef unreadIcon() {
    if (auto named = toolkit::Image::named(QStringLiteral("unread_items_icon.png"))) return named;
    static const toolkit::ImageRef drawn = toolkit::Image::draw(
        foundation::Size(PMTimelineStatusesUnreadBar::kIconWidth, PMTimelineStatusesUnreadBar::kIconHeight),
        2, [](toolkit::DrawingContext &ctx, const Rect &r) {
            const QColor grey(77, 77, 77);
            ctx.setFillColor(grey);
            ctx.fillEllipse(Rect(r.x() + 1, r.y() + 0.5, 14, 14));
            ctx.setFillColor(Qt::white);
            toolkit::Path arrow;
            arrow.moveTo(foundation::Point(8, 3));
            arrow.lineTo(foundation::Point(12, 8));
            arrow.lineTo(foundation::Point(9.5, 8));
            arrow.lineTo(foundation::Point(9.5, 12));
            arrow.lineTo(foundation::Point(6.5, 12));
            arrow.lineTo(foundation::Point(6.5, 8));
            arrow.lineTo(foundation::Point(4, 8));
            arrow.closeSubpath();
            ctx.fillPath(arrow);
        });
    return drawn;
}
} // namespace

PMTimelineStatusesUnreadBar::PMTimelineStatusesUnreadBar(const Rect &frame) : toolkit::Control(frame) {
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setMovesWindowWhenDragged(true);
    setUserInteractionEnabled(true);
    setRedrawsOnKeyWindowChange(true);
}

PMTimelineStatusesUnreadBar::~PMTimelineStatusesUnreadBar() = default;

void PMTimelineStatusesUnreadBar::setUnreadCount(int64_t count) {
    if (count == unreadCount_) return;
    unreadCount_ = count;
    setNeedsDisplay();
}

void PMTimelineStatusesUnreadBar::setHintFormat(const QString &format) {
    if (format == hintFormat_ && format.isNull() == hintFormat_.isNull()) return;
    hintFormat_ = format;
    setNeedsDisplay();
}

void PMTimelineStatusesUnreadBar::setShowsArrow(bool shows) {
    if (shows == showsArrow_) return;
    showsArrow_ = shows;
    setNeedsDisplay();
}

void PMTimelineStatusesUnreadBar::setFlatMode(bool flat) {
    if (flat == flatMode_) return;
    flatMode_ = flat;
    setNeedsDisplay();
}

QString PMTimelineStatusesUnreadBar::unreadHint(int64_t count, const QString &format) {
    const int64_t n = std::max<int64_t>(count, 0);
    const QString number = n >= 1000 ? QStringLiteral("999+") : QString::number(n);
    QString text = format.isNull() ? foundation::localized("%@ 条新信息") : format;
    return text.replace(QStringLiteral("%@"), number);
}

QString PMTimelineStatusesUnreadBar::unreadHint() const {
    return unreadHint(unreadCount_, hintFormat_);
}

void PMTimelineStatusesUnreadBar::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect b = bounds();
    const double W = b.width();
    ctx->clearRect(b);
    if (flatMode_) {
        ctx->fillRect(b, QColor::fromRgbF(0.925, 0.925, 0.925));
        ctx->fillRect(Rect(0, b.height() - 1, W, 1), QColor::fromRgbF(0, 0, 0, 0.2));
        ctx->fillRect(Rect(0, 0, W, 1), QColor::fromRgbF(0, 0, 0, 0.2));
    } else {
        ctx->fillRect(b, QColor::fromRgbF(0.95, 0.95, 0.95, 0.8));
        QColor line(0x99, 0x99, 0x99);
        line.setAlphaF(0.95);
        ctx->fillRect(Rect(0, 0, W, 1), line);
    }
    auto win = window();
    const bool key = win && win->isKeyWindow();
    toolkit::TextStyle style;
    style.font = toolkit::Font::boldSystemFont(13);
    const double grey = key ? 0.3 : 0.5;
    style.color = QColor::fromRgbF(grey, grey, grey);
    style.lineBreak = toolkit::LineBreakMode::TruncateMiddle;
    style.shadowColor = Qt::white;
    style.shadowOffset = foundation::Point(0, -1);
    style.shadowBlur = 1;
    const QString hint = unreadHint();
    const foundation::Size size = toolkit::StringDrawing::size(hint, style, foundation::Size(W, b.height()));
    double textX = (W - size.width) * 0.5;
    if (showsArrow_) {
        const double iconX = (W - (size.width + kIconWidth + kIconSpacing)) * 0.5;
        const Rect icon(iconX, (b.height() - kIconHeight) * 0.5 + 1, kIconWidth, kIconHeight);
        if (auto image = unreadIcon()) {
            ctx->save();
            ctx->setAlpha(key ? 0.75 : 0.5);
            ctx->drawImage(*image, icon);
            ctx->restore();
        }
        textX = icon.maxX() + kIconSpacing;
    }
    const Rect textRect(textX, (b.height() - size.height) * 0.5, std::min(size.width, W), size.height);
    toolkit::StringDrawing::draw(*ctx, hint, textRect, style);
    (void)dirty;
}
