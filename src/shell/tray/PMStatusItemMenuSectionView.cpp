#include "PMStatusItemMenuSectionView.h"

#include "AutoresizingMask.h"
#include "DrawingContext.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "Path.h"
#include "StringDrawing.h"

using foundation::Rect;

PMStatusItemMenuSectionView::PMStatusItemMenuSectionView(const Rect &frame)
    : PUIView(frame),
      avatarView_(std::make_shared<KQWebImageView>(Rect(frame.width() - 5 - 26, 10, 26, 26))) {
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    avatarView_->setAutoresizingMask(toolkit::FlexibleLeftMargin);
    avatarView_->layer().setCornerRadius(3);
    avatarView_->setClipsToBounds(true);
    avatarView_->setUserInteractionEnabled(false);
}

void PMStatusItemMenuSectionView::didMoveToSuperview() {
    PUIView::didMoveToSuperview();
    if (!avatarView_->superview()) addSubview(avatarView_);
}

void PMStatusItemMenuSectionView::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const double W = bounds().width();
    const double h = bounds().height() - (section_ > 0 ? 4 : 0);
    ctx->save();
    ctx->clipToRect(Rect(0, 4, W, h - 4));
    PUIDrawGradientBetweenPointsWithColor(*ctx, QColor::fromRgbF(0.93f, 0.94f, 0.95f),
                                          QColor::fromRgbF(0.83f, 0.84f, 0.85f), 0, h, 0, 4);
    ctx->restore();
    const QColor rule = QColor::fromRgbF(0.57f, 0.57f, 0.57f);
    ctx->fillRect(Rect(0, h - 1, W, 1), rule);
    ctx->fillRect(Rect(0, 4, W, 1), rule);
    ctx->fillRect(Rect(0, h - 2, W, 1), Qt::white);
    // The avatar's frame: a grey line just around it.
    const Rect a = avatarView_->frame();
    ctx->setFillColor(QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    ctx->fillPath(
        toolkit::Path::roundedRect(Rect(a.minX() - 1, a.minY() - 1, a.width() + 2, a.height() + 2), 4));

    toolkit::TextStyle style;
    style.font = PUIFontAdditions::boldDefaultFontOfSize(13);
    style.color = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    style.lineBreak = toolkit::LineBreakMode::TruncateTail;
    style.shadowColor = Qt::white;
    style.shadowOffset = foundation::Point(0, -1);
    style.shadowBlur = 0;
    const double th = toolkit::StringDrawing::size(screenName_, style).height;
    toolkit::StringDrawing::draw(*ctx, screenName_, Rect(5, (h - 4 - th) / 2 + 4, W - 45, th), style);
}
