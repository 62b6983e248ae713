/*
 * Shows avatars, hands mouse events on to the superview, and supplies the placeholder used while
 * there is no picture. The placeholder's source is an installed image or a drawn one, which then
 * goes through the avatar style once for the whole process.
 */
#include "KQHeadImageView.h"

#include "DrawingContext.h"
#include "PUIImageStyles.h"

namespace {

// A grey head and shoulders on a light ground, for when no picture is installed.
toolkit::ImageRef placeholderSource() {
    const QString name = QString::fromLatin1(KQHeadImageView::kPlaceholderImageName);
    if (auto installed = toolkit::Image::named(name)) return installed;
    auto drawn = toolkit::Image::draw(foundation::Size(50, 50), 2,
                                      [](toolkit::DrawingContext &ctx, const foundation::Rect &b) {
                                          ctx.fillRect(b, QColor(222, 225, 230));
                                          ctx.setFillColor(QColor(172, 178, 188));
                                          ctx.fillEllipse(foundation::Rect(16, 24, 18, 18));
                                          // This ellipse spans y -14 to 20, so its lower part
                                          // falls outside the 50 by 50 image; what is left forms
                                          // shoulders below the head at y 24 to 42.
                                          ctx.fillEllipse(foundation::Rect(6, -14, 38, 34));
                                      });
    // Registered under the same name, so a later lookup by name finds the drawn picture.
    toolkit::Image::registerNamed(name, drawn);
    return drawn;
}

} // namespace

KQHeadImageView::KQHeadImageView(const foundation::Rect &frame) : KQWebImageView(frame) {
    setClipsToBounds(true);
    setBackgroundColor(Qt::transparent);
}

void KQHeadImageView::mouseDown(const toolkit::Event &e) {
    KQWebImageView::mouseDown(e);
    if (auto s = superview()) s->mouseDown(e);
}

void KQHeadImageView::mouseUp(const toolkit::Event &e) {
    KQWebImageView::mouseUp(e);
    if (auto s = superview()) s->mouseUp(e);
}

toolkit::ImageRef KQHeadImageView::defalutPlaceholder() {
    // Process-wide and never freed; main thread only, like every view.
    static const toolkit::ImageRef *placeholder = [this] {
        // A layer without a contents scale yet counts as 1, so the style never gets a scale of
        // zero.
        const double scale = layer().contentsScale() > 0 ? layer().contentsScale() : 1.0;
        auto source = placeholderSource();
        return new toolkit::ImageRef(source ? PUIImageStyles::macAvatarFromImage(*source, scale) : nullptr);
    }();
    return *placeholder;
}
