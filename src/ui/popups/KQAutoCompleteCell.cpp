/*
 * Shows one suggestion as a table row, with the avatar in a subview and the background, bottom
 * line and text painted in drawRect. setResult stores the item, replaces the picture and asks for
 * a redraw, so the text is read from the item at drawing time. Selection is painted too:
 * setSelected chooses between an immediate redraw, a crossfade or leaving it to a redraw already
 * due. The superBlue_ flag is raised during one synchronous redraw to give the fade a brighter
 * starting picture.
 */
#include "KQAutoCompleteCell.h"

#include "DrawingContext.h"
#include "LayerTransaction.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "StringDrawing.h"

using foundation::Rect;

const QString KQAutoCompleteCell::kReuseIdentifier = QStringLiteral("KQAutoCompleteCell");

namespace {
// The installed default avatar, else a grey head and shoulders drawn here once.
toolkit::ImageRef defaultAvatar() {
    const QString name = QStringLiteral("autocomplete_user_default.png");
    if (auto installed = toolkit::Image::named(name)) return installed;
    auto drawn =
        toolkit::Image::draw(foundation::Size(26, 26), 2, [](toolkit::DrawingContext &ctx, const Rect &b) {
            ctx.fillRect(b, QColor(214, 218, 224));
            ctx.setFillColor(QColor(160, 166, 176));
            // With y pointing up, the head spans 12 to 22 and the body -8 to 10; the image's lower
            // edge cuts the body so that shoulders remain.
            ctx.fillEllipse(Rect(8, 12, 10, 10));
            ctx.fillEllipse(Rect(3, -8, 20, 18));
        });
    // Registering under the looked-up name lets the next call return from the first test.
    toolkit::Image::registerNamed(name, drawn);
    return drawn;
}
} // namespace

KQAutoCompleteCell::KQAutoCompleteCell(int style, const QString &reuseIdentifier)
    : TableViewCell(style, reuseIdentifier),
      imageView_(std::make_shared<KQWebImageView>(Rect(7, 7, 26, 26))) {
    imageView_->layer().setCornerRadius(3);
    imageView_->setClipsToBounds(true);
    // The picture takes no events itself, so clicks on it count for the row.
    imageView_->setUserInteractionEnabled(false);
}

// Called on entering a superview and from setResult, whichever comes first; the superview test
// makes later calls harmless repeats.
void KQAutoCompleteCell::attachImageView() {
    // Not in the constructor: adding a subview needs the cell's shared pointer.
    if (!imageView_->superview()) addSubview(imageView_);
}

void KQAutoCompleteCell::didMoveToSuperview() {
    TableViewCell::didMoveToSuperview();
    attachImageView();
}

QString KQAutoCompleteCell::displayText(const PliroAutoCompleteResultItem &item) {
    const QString sub = item.autocompleteSubtext();
    if (sub.isEmpty()) return item.autocompleteText();
    // For example, "Ann" with subtext "ann1" gives "Ann (ann1)". arg() applies to the bracket part
    // alone, so a "%1" inside the main text stays as written.
    return item.autocompleteText() + QStringLiteral(" (%1)").arg(sub);
}

void KQAutoCompleteCell::setResult(const PliroAutocompleteResultItemRef &item) {
    result_ = item;
    attachImageView();
    // Forget the old picture entirely, so the same URL loads (from memory) again.
    imageView_->cancelCurrentImageLoad();
    imageView_->setImage(nullptr);
    imageView_->setImageURL(QUrl());
    imageView_->setLoaded(false);
    if (item) {
        const QUrl url = item->autocompleteImageURL();
        // Only a picture the downloader can fetch; anything else counts as none.
        const bool fetchable =
            url.isValid() && !url.host().isEmpty() &&
            (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        if (fetchable)
            imageView_->setImageWithURL(url);
        else if (item->autocompleteType() == PliroAutocompleteResultItem::kTypeUser)
            imageView_->setImage(defaultAvatar());
    }
    setNeedsDisplay();
}

void KQAutoCompleteCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    imageView_->cancelCurrentImageLoad();
    imageView_->setLoaded(false);
}

void KQAutoCompleteCell::willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) {
    TableViewCell::willMoveToSuperview(newSuperview);
    // A null superview means the row is being removed.
    if (!newSuperview) imageView_->cancelCurrentImageLoad();
}

void KQAutoCompleteCell::setSelected(bool selected, bool animated) {
    // Compared before the base call, which updates the selected state.
    const bool changed = selected != isSelected();
    // A crossfade starts from what the layer holds: a redraw still due comes first.
    if (animated && hostView()) displayIfNeeded();
    // Also read before the base call, so it reports a redraw due from earlier and not one caused
    // by this selection.
    const bool displayDue = needsDisplay();
    TableViewCell::setSelected(selected, animated);
    if (!animated) {
        // At once for a row on screen whose look changed, unless a redraw is due
        // anyway before the next frame: a reload then draws each row once.
        if (changed && hostView() && !displayDue) redraw();
        return;
    }
    if (selected) {
        // The flag is up just for this redraw. The layer keeps the bright picture, while the next
        // drawing, 0.1 seconds later, already uses the normal selected colours and fades to them
        // over 0.25 seconds.
        superBlue_ = true;
        toolkit::LayerTransaction::perform([this] { redraw(); });
        superBlue_ = false;
        // Held weakly, so the pending fade does not keep a discarded row alive; a row that has
        // left its window skips it.
        std::weak_ptr<View> weak = sharedView();
        foundation::dispatch::after(kSelectFadeDelay, [weak] {
            if (auto v = weak.lock(); v && v->hostView()) v->redrawWithCrossfade(kSelectFadeDuration);
        });
    } else if (hostView()) {
        redrawWithCrossfade(kDeselectFadeDuration);
    } else {
        // Off screen there is nothing to fade, so the row is simply redrawn.
        redraw();
    }
}

void KQAutoCompleteCell::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect b = bounds();
    const bool action = result_ && result_->autocompleteType() == PliroAutocompleteResultItem::kTypeAction;
    // The bright phase counts as lit, so the text is white in it as well.
    const bool lit = isSelected() || superBlue_;
    ctx->save();
    ctx->clipToRect(b);
    // Gradients run from the top edge to the bottom edge (y up).
    if (!lit)
        PUIDrawGradientBetweenPointsWithWhite(*ctx, 0, b.maxY(), 0.94, 0, b.minY(), 0.9, 0.7);
    else if (action)
        PUIDrawGradientBetweenPointsWithHexColors(*ctx, 0x5F86F6, 0x2462F7, 0, b.maxY(), 0, b.minY());
    else if (superBlue_)
        PUIDrawGradientBetweenPointsWithColor(*ctx, PUIColorWithRGB(50, 162, 255),
                                              PUIColorWithRGB(70, 80, 238), 0, b.maxY(), 0, b.minY());
    else
        PUIDrawGradientBetweenPointsWithColor(*ctx, PUIColorWithRGB(98, 198, 250),
                                              PUIColorWithRGB(90, 103, 233), 0, b.maxY(), 0, b.minY());
    ctx->restore();
    // One unit high at the bottom edge, as y points up, and painted over the gradient.
    ctx->fillRect(Rect(b.minX(), b.minY(), b.width(), 1), QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.05f));
    if (!result_) return;
    toolkit::TextStyle style;
    style.font = PUIFontAdditions::defaultFontWithSize(13);
    style.alignment = toolkit::TextAlignment::Left;
    style.lineBreak = toolkit::LineBreakMode::TruncateMiddle;
    style.color = lit ? QColor(Qt::white) : QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    // The text starts at 40 to clear the avatar: 7 margin, 26 picture, 7 gap. In a row 300 wide it
    // gets 300 - 40 - 7 = 253.
    const double x = action ? 12 : 40;
    toolkit::StringDrawing::draw(*ctx, displayText(*result_), Rect(x, 12, b.width() - x - 7, 20), style);
}
