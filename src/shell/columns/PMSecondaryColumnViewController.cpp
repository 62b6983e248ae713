#include "PMSecondaryColumnViewController.h"

#include "PMRootViewController.h"
#include "PliroForMacAppDelegate.h"

namespace {
void markForLayout(toolkit::View &view) {
    view.setNeedsLayout();
    for (const auto &s : view.subviews())
        markForLayout(*s);
}
} // namespace

void PMSecondaryColumnViewController::viewDidLoad() {
    PMColumnViewController::viewDidLoad();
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
    // The drag handle comes with the column extras; nothing to show until then.
}

void PMSecondaryColumnViewController::unsnap() {
    if (!isSnapped()) return;
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    if (auto root = delegate ? delegate->rootViewController() : nullptr)
        root->unsnapColumn(std::static_pointer_cast<PMColumnViewController>(shared_from_this()));
}
