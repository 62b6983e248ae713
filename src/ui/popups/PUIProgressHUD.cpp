/*
 * Shows and hides a small status panel by animating its layer's opacity and scale. setStatus()
 * sizes the panel and lays out its image and label, creating each on first use; showInView() does
 * that first and then centres the panel and fades it in. dismiss() leaves it in its superview at
 * opacity 0, ready to be shown again.
 */
#include "PUIProgressHUD.h"

#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "ViewAnimation.h"

#include <cmath>

using foundation::Rect;

const QString PUIProgressHUD::kSuccessImageName = QStringLiteral("PUIProgressHUD.bundle/success.png");

PUIProgressHUD::PUIProgressHUD(const Rect &frame) : PUIView(frame) {
    layer().setCornerRadius(10);
    setClipsToBounds(true);
    setBackgroundColor(QColor(0, 0, 0, 204));
    setUserInteractionEnabled(false);
    setAutoresizingMask(toolkit::FlexibleLeftMargin | toolkit::FlexibleRightMargin |
                        toolkit::FlexibleTopMargin | toolkit::FlexibleBottomMargin);
    // Starts invisible, so adding it to a view shows nothing until showInView().
    layer().setOpacity(0);
}

std::shared_ptr<toolkit::Label> PUIProgressHUD::stringLabel() {
    if (!stringLabel_) {
        stringLabel_ = std::make_shared<toolkit::Label>();
        stringLabel_->setTextColor(Qt::white);
        stringLabel_->setBackgroundColor(Qt::transparent);
        stringLabel_->setAlignment(toolkit::TextAlignment::Center);
        stringLabel_->setFont(toolkit::Font::boldSystemFont(16));
        addSubview(stringLabel_);
    }
    return stringLabel_;
}

std::shared_ptr<toolkit::ImageView> PUIProgressHUD::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<toolkit::ImageView>(Rect(0, 0, 28, 28));
        imageView_->setBackgroundColor(Qt::transparent);
        addSubview(imageView_);
    }
    return imageView_;
}

void PUIProgressHUD::setStatus(const QString &text) {
    // The width follows the text's UTF-16 length, not its drawn width.
    const double w = 12.0 * double(text.size()) + 28;
    // At least 100 wide: 4 characters give 76 and so 100, 10 characters give 148. The even width
    // puts the centre on a whole point.
    const double width = w <= 100 ? 100 : 2 * std::ceil(w / 2);
    setBounds(Rect(0, 0, width, 100));
    imageView()->setCenter({width / 2, 64});
    auto label = stringLabel();
    label->setHidden(false);
    label->setText(text);
    label->setFrame(Rect(0, 20, width, 20));
}

void PUIProgressHUD::showInView(const std::shared_ptr<toolkit::View> &, const QString &text) {
    setStatus(text);
    imageView()->setImage(toolkit::Image::named(kSuccessImageName));
    // Already fully visible: the new text and size are in place, and the entrance is not played
    // again.
    if (alpha() == 1) return;
    if (auto super = superview()) {
        const Rect b = super->bounds();
        setCenter({b.midX(), b.midY()});
    }
    // Set on every entrance, because dismiss() leaves the scale at 0.8. The panel shrinks from 1.3
    // to full size as it appears.
    layer().setTransform(toolkit::Transform::scale(1.3, 1.3));
    layer().setOpacity(0.3);
    toolkit::ViewAnimation::animate(0.15, [this] {
        layer().setTransform(toolkit::Transform::identity());
        layer().setOpacity(1);
    });
}

void PUIProgressHUD::dismiss() {
    toolkit::ViewAnimation::animate(0.15, [this] {
        layer().setTransform(toolkit::Transform::scale(0.8, 0.8));
        layer().setOpacity(0);
    });
}
