/*
 * Gives a secondary column its drag handle and switches its look between snapped and satellite.
 * Loading the view creates the handle hidden, and updateUnsnapButton then sets its visibility from
 * isSnapped(). The snap hooks change the corner radius and run the same update, as does the handle
 * when it changes window. A drag on the handle calls unsnap(), which passes the column to the root
 * view controller.
 */
#include "PMSecondaryColumnViewController.h"

#include "PMRootViewController.h"
#include "PUIDragUnsnapColumnButton.h"
#include "PliroForMacAppDelegate.h"
#include "Window.h"

namespace {
void markForLayout(toolkit::View &view) {
    view.setNeedsLayout();
    for (const auto &s : view.subviews())
        markForLayout(*s);
}
} // namespace

void PMSecondaryColumnViewController::viewDidLoad() {
    PMColumnViewController::viewDidLoad();
    using foundation::Rect;
    const double h = view()->bounds().height();
    unsnapButton_ = std::make_shared<PUIDragUnsnapColumnButton>(
        Rect(0, h - PUIDragUnsnapColumnButton::kHeight, PUIDragUnsnapColumnButton::kWidth,
             PUIDragUnsnapColumnButton::kHeight));
    // The top-left corner, whatever the column's height (y grows upwards).
    unsnapButton_->setLayoutClosure([](toolkit::View &v) {
        // In a column 600 high the handle's y is 600 - 36 = 564; with no superview the height
        // counts as 0, giving -36.
        const double height = v.superview() ? v.superview()->bounds().height() : 0;
        return Rect(0, height - PUIDragUnsnapColumnButton::kHeight, PUIDragUnsnapColumnButton::kWidth,
                    PUIDragUnsnapColumnButton::kHeight);
    });
    unsnapButton_->layer().setZPosition(100);
    unsnapButton_->setHidden(true);
    // The handle keeps only a weak pointer, so the column owning it creates no reference cycle.
    unsnapButton_->setColumnViewController(
        std::static_pointer_cast<PMSecondaryColumnViewController>(shared_from_this()));
    if (auto *delegate = PliroForMacAppDelegate::currentDelegate())
        unsnapButton_->setMainWindow(delegate->mainWindow());
    view()->addSubview(unsnapButton_);
    updateUnsnapButton();
}

void PMSecondaryColumnViewController::didSnap() {
    view()->layer().setCornerRadius(0);
    updateUnsnapButton();
}

void PMSecondaryColumnViewController::didUnsnap() {
    view()->layer().setCornerRadius(kUnsnappedCornerRadius);
    updateUnsnapButton();
    markForLayout(*view());
}

void PMSecondaryColumnViewController::updateUnsnapButton() {
    // Calls that come before viewDidLoad has made the handle do nothing.
    if (!unsnapButton_) return;
    unsnapButton_->setHidden(!isSnapped());
    if (auto v = view(); unsnapButton_->superview() == v) v->bringSubviewToFront(*unsnapButton_);
}

void PMSecondaryColumnViewController::unsnap() {
    // A column already in a satellite window stays put.
    if (!isSnapped()) return;
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    if (auto root = delegate ? delegate->rootViewController() : nullptr)
        root->unsnapColumn(std::static_pointer_cast<PMColumnViewController>(shared_from_this()));
}
