#include "PMStatusGapCell.h"

#include "DrawingContext.h"
#include "Image.h"
#include "PliroDummyGapStatus.h"

using foundation::Rect;

namespace {
// "bg_gap.png" when installed, else our own tile: a light strip with a diagonal hatch.
toolkit::ImageRef gapTile() {
    if (auto named = toolkit::Image::named(QStringLiteral("bg_gap.png"))) return named;
    static const toolkit::ImageRef drawn =
        toolkit::Image::draw(foundation::Size(8, 8), 2, [](toolkit::DrawingContext &ctx, const Rect &r) {
            ctx.fillRect(r, QColor(236, 236, 236));
            for (int i = -8; i < 8; i += 4)
                ctx.fillRect(Rect(i + 4, 0, 1, 8), QColor(0, 0, 0, 18));
        });
    return drawn;
}
} // namespace

PMStatusGapCell::PMStatusGapCell(const QString &reuseIdentifier)
    : toolkit::TableViewCell(0, reuseIdentifier) {
    indicator_ = std::make_shared<toolkit::Spinner>(Rect(0, 0, 16, 16));
    indicator_->setHidesWhenStopped(true);
    indicator_->startAnimating();
}

PMStatusGapCell::~PMStatusGapCell() = default;

void PMStatusGapCell::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    if (loading)
        indicator_->startAnimating();
    else
        indicator_->stopAnimating();
    setNeedsDisplay();
}

void PMStatusGapCell::layoutSubviews() {
    toolkit::TableViewCell::layoutSubviews();
    // Added here: a view cannot take subviews before it is shared.
    if (!indicator_->superview()) addSubview(indicator_);
    const Rect b = bounds();
    const Rect f = indicator_->frame();
    indicator_->setFrame(Rect(std::round((b.width() - f.width()) / 2),
                              std::round((b.height() - f.height()) / 2), f.width(), f.height()));
}

void PMStatusGapCell::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    ctx->save();
    if (loading_) {
        ctx->fillRect(dirty, Qt::white);
        ctx->setAlpha(0.6);
    }
    ctx->clipToRect(dirty);
    if (auto tile = gapTile())
        ctx->drawTiledImage(*tile, Rect(0, 0, tile->size().width, tile->size().height));
    ctx->restore();
}
