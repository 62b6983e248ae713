#include "PMStatusItemMenuViewCell.h"

#include "Dispatch.h"
#include "DrawingContext.h"
#include "Image.h"
#include "PMStatusItemImages.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "Path.h"
#include "StringDrawing.h"

#include <cmath>

using foundation::Rect;

const QString PMStatusItemMenuViewCell::kReuseIdentifier = QStringLiteral("PMStatusItemMenuViewCell");

PMStatusItemMenuViewCell::PMStatusItemMenuViewCell() : TableViewCell(0, kReuseIdentifier) {
    setOpaque(true);
}

void PMStatusItemMenuViewCell::setHovering(bool hovering) {
    hovering_ = hovering;
    redraw();
}

void PMStatusItemMenuViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    hovering_ = false;
}

void PMStatusItemMenuViewCell::mouseEntered(const toolkit::Event &e) {
    TableViewCell::mouseEntered(e);
    setHovering(true);
}

void PMStatusItemMenuViewCell::mouseExited(const toolkit::Event &e) {
    TableViewCell::mouseExited(e);
    setHovering(false);
}

void PMStatusItemMenuViewCell::flashSelection() {
    setHovering(true);
    std::weak_ptr<View> weak = sharedView();
    // Off with a short fade, then on again after a pause, as one blink.
    const auto set = [weak](bool on) {
        auto v = std::static_pointer_cast<PMStatusItemMenuViewCell>(weak.lock());
        if (!v) return;
        v->hovering_ = on;
        if (v->hostView())
            v->redrawWithCrossfade(kFlashStep);
        else
            v->redraw();
    };
    set(false);
    foundation::dispatch::after(2 * kFlashStep, [set] { set(true); });
}

QString PMStatusItemMenuViewCell::iconImageName() const {
    if (imagePartialName_.isEmpty()) return QString();
    const char *colour = hovering_ ? "white" : (highlightImage() ? "blue" : "gray");
    return QStringLiteral("menu-%1-%2").arg(imagePartialName_, QLatin1String(colour));
}

void PMStatusItemMenuViewCell::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect b = bounds();
    const double W = b.width(), H = b.height();
    if (hovering_) {
        ctx->save();
        ctx->clipToRect(b);
        PUIDrawGradientBetweenPointsWithColor(*ctx, PUIColorWithRGB(81, 113, 245),
                                              PUIColorWithRGB(26, 68, 243), 0, b.maxY(), 0, b.minY());
        ctx->restore();
    } else {
        ctx->fillRect(b, Qt::white);
    }

    if (const QString name = iconImageName(); !name.isEmpty()) {
        if (auto image = PMStatusItemImages::named(name)) {
            const foundation::Size s = image->size();
            const Rect r(std::round((40 - s.width) / 2), std::round((H - s.height) / 2), s.width, s.height);
            ctx->drawImage(*image, r, toolkit::BlendMode::SourceAtop, 1.0);
        }
    }

    toolkit::TextStyle title;
    title.font = PUIFontAdditions::boldDefaultFontOfSize(13);
    title.color = hovering_ ? QColor(Qt::white) : QColor::fromRgbF(0.3f, 0.3f, 0.3f);
    title.lineBreak = toolkit::LineBreakMode::TruncateTail;
    const double th = toolkit::StringDrawing::size(text_, title).height;
    toolkit::StringDrawing::draw(*ctx, text_, Rect(40, (H - th) / 2, W - 50, th), title);

    if (unreadCount_ == 0) return;
    toolkit::TextStyle number;
    number.font = PUIFontAdditions::defaultBoldFontWithSize(11);
    number.alignment = toolkit::TextAlignment::Center;
    number.lineBreak = toolkit::LineBreakMode::TruncateMiddle;
    const QString digits = QString::number(unreadCount_);
    const foundation::Size ts = toolkit::StringDrawing::size(digits, number);
    // At most half the row, so a huge count is cut in the middle, not over the title.
    const double badgeWidth = std::min(ts.width + 16, W / 2);
    Rect badge(W - 10 - badgeWidth, std::round((H - ts.height) / 2), badgeWidth, ts.height);
    const toolkit::Path pill = toolkit::Path::roundedRect(badge, badge.height() / 2);
    if (hovering_) {
        ctx->setFillColor(Qt::white);
        ctx->fillPath(pill);
        number.color = PUIColorWithRGB(43, 86, 252);
    } else {
        ctx->setFillColor(PUIColorWithRGB(135, 149, 175));
        ctx->fillPath(pill);
        // The inner shadow: a darker rim along the top edge.
        ctx->save();
        ctx->clipToPath(pill);
        ctx->fillRect(Rect(badge.minX(), badge.maxY() - 1, badge.width(), 1), QColor(0, 0, 0, 40));
        ctx->restore();
        number.color = Qt::white;
        number.shadowColor = QColor(0, 0, 0, 102);
        number.shadowOffset = foundation::Point(0, -1);
        number.shadowBlur = 2;
    }
    toolkit::StringDrawing::draw(*ctx, digits,
                                 Rect(badge.minX() + 8, badge.minY(), badge.width() - 16, ts.height), number);
}
