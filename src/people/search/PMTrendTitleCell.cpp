/*
 * Draws a row whose look follows two switches, setLoading for the spinner and setCanRemove for the
 * remove button; each adds its subview when turned on and takes it away when turned off, so a
 * reused cell can change roles. Pointer events don't fade the button at once but queue a check
 * that reads where the pointer is when it runs. A click on the button passes the cell's text to
 * the account as the search key and leaves the row itself alone.
 */
#include "PMTrendTitleCell.h"

#include "Dispatch.h"
#include "HostView.h"
#include "Image.h"
#include "PliroAccount.h"
#include "ViewAnimation.h"

#include <cmath>

using foundation::Rect;

PMTrendTitleCell::PMTrendTitleCell(int style, const QString &reuseIdentifier)
    : PMGroupedTextCell(style, reuseIdentifier) {}

std::shared_ptr<toolkit::Spinner> PMTrendTitleCell::indicatorView() {
    if (!indicatorView_) indicatorView_ = std::make_shared<toolkit::Spinner>();
    return indicatorView_;
}

void PMTrendTitleCell::setLoading(bool loading) {
    loading_ = loading;
    if (loading) {
        auto spinner = indicatorView();
        spinner->sizeToFit();
        // Repeated calls with true find the spinner already in place and don't add it again.
        if (spinner->superview().get() != this) addSubview(spinner);
        const Rect b = bounds();
        spinner->setCenter(foundation::Point(b.midX(), b.midY()));
        spinner->setAutoresizingMask(toolkit::FlexibleLeftMargin | toolkit::FlexibleRightMargin |
                                     toolkit::FlexibleTopMargin | toolkit::FlexibleBottomMargin);
        spinner->startAnimating();
        setNeedsLayout();
    } else if (indicatorView_) {
        indicatorView_->stopAnimating();
        indicatorView_->removeFromSuperview();
        indicatorView_.reset();
    }
    setNeedsDisplay();
}

// With bounds 300 by 30 at the origin and a padding of 10, x is 300 - 9 - 10 - 10 = 271 and y is
// round(10.5) = 11. Rounding keeps the small image on a whole point vertically.
Rect PMTrendTitleCell::removeButtonFrame(const Rect &b, double padding) {
    return Rect(b.maxX() - kRemoveButtonSize - kRemoveButtonMargin - padding,
                std::round(b.minY() + (b.height() - kRemoveButtonSize) / 2), kRemoveButtonSize,
                kRemoveButtonSize);
}

void PMTrendTitleCell::setCanRemove(bool canRemove) {
    // An unchanged value returns early, so an existing button keeps its present fade.
    if (canRemove == canRemove_) return;
    canRemove_ = canRemove;
    if (canRemove) {
        if (!removeButton_) {
            auto button = std::make_shared<toolkit::Button>(removeButtonFrame(bounds(), paddingLeftRight()));
            button->setImage(toolkit::Image::named(QStringLiteral("x.png")));
            // The button starts in the state that the fade-out also ends in, transparent and at a
            // tenth of its size.
            button->setAlpha(0);
            button->setTransform(toolkit::Transform::scale(kHiddenScale, kHiddenScale));
            const double padding = paddingLeftRight();
            // The closure finds the cell through the superview and holds no pointer to it; the
            // padding is copied once, when the button is made.
            button->setLayoutClosure([padding](toolkit::View &v) {
                auto cell = v.superview();
                return cell ? removeButtonFrame(cell->bounds(), padding) : v.frame();
            });
            // Weak because the cell owns the button and the button owns this action: a strong
            // pointer would close a cycle.
            std::weak_ptr<PMTrendTitleCell> weakSelf =
                std::static_pointer_cast<PMTrendTitleCell>(sharedView());
            button->addAction(
                [weakSelf](toolkit::Control &) {
                    if (auto self = weakSelf.lock()) self->remove();
                },
                toolkit::Control::MouseUpInside);
            removeButton_ = button;
            addSubview(button);
        }
    } else if (removeButton_) {
        removeButton_->removeFromSuperview();
        removeButton_.reset();
    }
    setNeedsDisplay();
}

void PMTrendTitleCell::mouseEntered(const toolkit::Event &e) {
    PMGroupedTextCell::mouseEntered(e);
    updateRemoveButtonForPointer();
}

void PMTrendTitleCell::mouseExited(const toolkit::Event &e) {
    PMGroupedTextCell::mouseExited(e);
    updateRemoveButtonForPointer();
}

void PMTrendTitleCell::layoutSubviews() {
    PMGroupedTextCell::layoutSubviews();
    // A row is filled before the table gives it its frame: margins kept from a
    // zero size would leave the spinner at the corner.
    if (indicatorView_) {
        const Rect b = bounds();
        indicatorView_->setCenter(foundation::Point(std::round(b.midX()), std::round(b.midY())));
    }
}

void PMTrendTitleCell::viewDidMoveToWindow() {
    PMGroupedTextCell::viewDidMoveToWindow();
    // A row that leaves the window hears no exit: its button starts hidden again, and
    // the pointer's next entry shows it.
    if (!removeButton_) return;
    removeButton_->setTransform(toolkit::Transform::scale(kHiddenScale, kHiddenScale));
    removeButton_->setAlpha(0);
}

void PMTrendTitleCell::updateRemoveButtonForPointer() {
    // On the next turn: the host settles which views the pointer is in first.
    std::weak_ptr<PMTrendTitleCell> weakSelf = std::static_pointer_cast<PMTrendTitleCell>(sharedView());
    foundation::dispatch::mainAsync([weakSelf] {
        auto self = weakSelf.lock();
        // By the time this runs the cell may be gone or may have been given a row without a
        // button.
        if (!self || !self->removeButton_) return;
        auto *host = self->hostView();
        // Without a host the pointer counts as outside, so the button goes to its hidden state.
        const bool inside = host && host->isTrackingPointerInside(*self);
        // The animation closure holds the button itself, so it stays valid even if
        // setCanRemove(false) drops the cell's pointer meanwhile.
        auto button = self->removeButton_;
        toolkit::ViewAnimation::animate(
            kFadeDuration,
            [button, inside] {
                button->setTransform(inside ? toolkit::Transform::identity()
                                            : toolkit::Transform::scale(kHiddenScale, kHiddenScale));
                button->setAlpha(inside ? kShownAlpha : 0);
            },
            {}, 0, toolkit::AnimationCurve::EaseInEaseOut);
    });
}

void PMTrendTitleCell::remove() {
    // This relies on text() being the unchanged saved key, as configureCell sets it. If the
    // account is gone, nothing happens.
    if (auto a = account()) a->removeSavedSearchWithSearchKey(text());
}

foundation::EdgeInsets PMTrendTitleCell::textEdgeInsets() const {
    // The button and its margin take 9 + 10 = 19 points, which 30 covers. Both sides get the same
    // inset, so the text area stays centred.
    const double side = canRemove_ ? 30 : 10;
    foundation::EdgeInsets insets;
    insets.left = side;
    insets.right = side;
    return insets;
}

void PMTrendTitleCell::drawCellContent(const Rect &groupRect) {
    // Skipping the base class's drawing keeps its content from showing behind the spinner.
    if (loading_) return;
    PMGroupedTextCell::drawCellContent(groupRect);
}
