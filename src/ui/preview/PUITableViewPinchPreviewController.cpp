/*
 * Turns a pinch on a table row, or a call of toggleExpandedModeForCell, into a fraction from 0 to
 * 1 and lays out a small tree of views from it. Both ways in first record the cell, its identifier
 * and its rectangle, because setupViews and the layout read them. updateViewsWithPercentage then
 * builds the views at the first non-zero fraction, lays them out directly or in an animation, and
 * removes them at 0 once no cell is held. dismiss releases the cell and heads for 0. A second
 * recognizer on the open preview feeds the same path, and a resize repeats the layout with the
 * last fraction.
 */
#include "PUITableViewPinchPreviewController.h"

#include "PUIPinchGestureRecognizer.h"
#include "PUIView.h"

#include "Dispatch.h"
#include "HostView.h"
#include "Image.h"
#include "ImageView.h"
#include "LayerTransaction.h"
#include "Log.h"
#include "ViewAnimation.h"

#include <QImage>

#include <algorithm>
#include <cmath>

using foundation::Rect;
using foundation::Size;

namespace {

// The controller's view: tells its controller of every change of its size
// (there is no layer observation to do it).
class PinchPreviewRootView : public PUIView {
public:
    using PUIView::PUIView;
    std::function<void()> sizeChanged;
    // The old size is read before the base class replaces it, and the callback runs afterwards, so
    // liveResize sees the new bounds. A move that keeps the size triggers nothing.
    void setFrame(const Rect &frame) override {
        const Size old = this->frame().size;
        PUIView::setFrame(frame);
        if (old != frame.size && sizeChanged) sizeChanged();
    }
};

// The image is stretched to the frame, which lets the shadows follow the container's width.
std::shared_ptr<toolkit::View> imageLayerView(const Rect &frame, const toolkit::ImageRef &image) {
    auto v = std::make_shared<toolkit::ImageView>(frame);
    v->setContentsGravity(toolkit::ContentsGravity::Resize);
    v->setImage(image);
    return v;
}

// A row's picture without a transparent pixel, as an opaque image: it then hides
// what lies under it and is copied, not blended, on every step of a pinch.
std::shared_ptr<toolkit::View> rowPictureView(const Rect &frame, QImage picture, double scale) {
    // Just this format is scanned, because its lines can be read as QRgb values. A picture in
    // another format is shown unchanged in a view not marked opaque. The scan ends at the first
    // line holding a pixel with alpha below 255.
    bool opaque = picture.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; opaque && y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        opaque = std::all_of(line, line + picture.width(), [](QRgb c) { return qAlpha(c) == 255; });
    }
    // With alpha at 255 everywhere, premultiplied and plain colours are equal, so dropping the
    // alpha channel changes no pixel.
    if (opaque) picture = picture.convertToFormat(QImage::Format_RGB32);
    auto v = imageLayerView(frame, std::make_shared<toolkit::Image>(picture, scale));
    v->setOpaque(opaque);
    return v;
}

} // namespace

// The constructor is private, hence new instead of make_shared. The shared_ptr must exist before
// the weak reference is taken from it; the recognizer receives the controller only weakly, as
// target and as delegate. Without a PUIView to carry the recognizer the controller is still
// returned, and toggleExpandedModeForCell remains the way to open a row.
std::shared_ptr<PUITableViewPinchPreviewController>
PUITableViewPinchPreviewController::create(const std::shared_ptr<toolkit::TableView> &tableView,
                                           const std::shared_ptr<PUIViewController> &contentsController) {
    std::shared_ptr<PUITableViewPinchPreviewController> c(new PUITableViewPinchPreviewController);
    c->supportsExpandedMode_ = true;
    c->setTableView(tableView);
    c->setContentsController(contentsController);
    std::weak_ptr<PUITableViewPinchPreviewController> weak = c;
    auto r =
        std::make_shared<PUIPinchGestureRecognizer>(weak, &PUITableViewPinchPreviewController::pinchGesture);
    r->setDirection(PUIPinchGestureRecognizer::Vertical);
    r->setDelegate(weak);
    r->setMaximumMagnification(kTableMaximumMagnification);
    c->pinchRecognizer_ = r;
    auto contentsView =
        contentsController ? std::dynamic_pointer_cast<PUIView>(contentsController->view()) : nullptr;
    if (contentsView)
        contentsView->addGestureRecognizer(r);
    else
        foundation::log("pinch preview: the contents controller's view is no "
                        "PUIView; no pinch on its table");
    return c;
}

// teardownViews can run here because it does not call shared_from_this, which would throw during
// destruction. An animation or queued block still pending holds a weak reference and then does
// nothing.
PUITableViewPinchPreviewController::~PUITableViewPinchPreviewController() {
    teardownViews();
}

// Held weakly here, so code that needs the contents controller must expect null.
void PUITableViewPinchPreviewController::setContentsController(const std::shared_ptr<PUIViewController> &c) {
    contentsController_ = c;
    setParentViewController(c);
}

// Null when the contents controller is gone or does not implement the interface; callers test for
// both at once.
std::shared_ptr<PUITableViewPinchPreview> PUITableViewPinchPreviewController::preview() const {
    return std::dynamic_pointer_cast<PUITableViewPinchPreview>(contentsController());
}

// The starting size is provisional: setupViews gives the view the table's frame. The callback
// captures the controller weakly, since the controller owns the view and a strong capture would
// form a cycle.
void PUITableViewPinchPreviewController::loadView() {
    const Rect b = initialBounds().isEmpty() ? Rect(0, 0, 100, 100) : initialBounds();
    auto v = std::make_shared<PinchPreviewRootView>(b);
    std::weak_ptr<PUITableViewPinchPreviewController> weak =
        std::static_pointer_cast<PUITableViewPinchPreviewController>(shared_from_this());
    v->sizeChanged = [weak] {
        if (auto self = weak.lock()) self->liveResize();
    };
    setView(v);
}

// This recognizer sits on the preview's root view and closes an open preview. It shares its
// delegate with the table's recognizer, and gestureRecognizerShouldBegin tells them apart by their
// view.
void PUITableViewPinchPreviewController::viewDidLoad() {
    PUIViewController::viewDidLoad();
    std::weak_ptr<PUITableViewPinchPreviewController> weak =
        std::static_pointer_cast<PUITableViewPinchPreviewController>(shared_from_this());
    auto r = std::make_shared<PUIPinchGestureRecognizer>(weak,
                                                         &PUITableViewPinchPreviewController::dismissGesture);
    r->setDirection(PUIPinchGestureRecognizer::Vertical);
    r->setDelegate(weak);
    dismissRecognizer_ = r;
    if (auto v = std::dynamic_pointer_cast<PUIView>(view())) v->addGestureRecognizer(r);
}

// Climbs from the view under the fingers to the nearest enclosing cell; null when the pinch is not
// on a row.
std::shared_ptr<toolkit::TableViewCell>
PUITableViewPinchPreviewController::interactionCell(const PUIPinchGestureRecognizer &recognizer) const {
    for (auto v = recognizer.pinchingView(); v; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<toolkit::TableViewCell>(v)) return cell;
    return nullptr;
}

// At most one of the two recognizers may begin: the root view's while the preview is expanded, the
// contents view's while it is not. A pinch on the table also needs a cell under it and the consent
// of the contents controller.
bool PUITableViewPinchPreviewController::gestureRecognizerShouldBegin(PUIGestureRecognizer &recognizer) {
    auto contents = contentsController();
    if (!contents) return false;
    auto on = recognizer.view();
    if (on && on == view()) return expandedMode_;
    if (on && on == contents->view()) {
        if (expandedMode_) return false;
        auto *pinch = dynamic_cast<PUIPinchGestureRecognizer *>(&recognizer);
        auto cell = pinch ? interactionCell(*pinch) : nullptr;
        if (!cell) return false;
        auto p = preview();
        return p && p->pinchPreviewControllerWillStartPreviewForCell(*this, cell);
    }
    return false;
}

// Gives the row's present rectangle in the root view's coordinates. An empty result means the
// place is unknown: no identifier, no preview interface or no row showing that content. Callers
// other than the opening paths keep the old rectangle in that case.
Rect PUITableViewPinchPreviewController::deriveCellRect() const {
    if (!currentCellIdentifier_) return Rect();
    auto p = preview();
    if (!p) return Rect();
    Rect r = p->pinchPreviewControllerFrameOfCellWithUniqueIdentifier(
        const_cast<PUITableViewPinchPreviewController &>(*this), currentCellIdentifier_);
    // This view lies exactly over the table, so the content offset alone places
    // the row.
    if (auto table = tableView(); table && !r.isEmpty()) r.origin.y += table->contentOffset().y;
    return r;
}

void PUITableViewPinchPreviewController::pinchGesture(PUIPinchGestureRecognizer &recognizer,
                                                      const toolkit::Event &) {
    switch (recognizer.state()) {
    case PUIGestureRecognizer::Began: {
        auto cell = interactionCell(recognizer);
        pinchingCell_ = cell;
        auto p = preview();
        currentCellIdentifier_ =
            p && cell ? p->pinchPreviewControllerUniqueIdentifierForCell(*this, cell) : nullptr;
        // Needs the identifier set just above, since the row is looked up by it.
        cellRect_ = deriveCellRect();
        // Resets lastPercentage_, so a release without any movement ends in dismiss. No views are
        // built for 0, and the cell just stored prevents a teardown.
        updateViewsWithPercentage(0, false);
        break;
    }
    case PUIGestureRecognizer::Changed: {
        // Maps the magnification onto 0 to 1. With limits of 1 and 1.75, a magnification of 1.6
        // gives 0.6 / 0.75 = 0.8. An empty range gives 0 instead of a division by zero.
        const double span = recognizer.maximumMagnification() - recognizer.minimumMagnification();
        const double f =
            span > 0 ? std::clamp((recognizer.magnification() - recognizer.minimumMagnification()) / span,
                                  0.0, 1.0)
                     : 0.0;
        updateViewsWithPercentage(f, false);
        break;
    }
    case PUIGestureRecognizer::Ended:
    case PUIGestureRecognizer::Cancelled:
        // The comparison is strict: a fraction of exactly 0.9 closes the preview. Beyond it, the
        // preview settles back to 0.9, the size of expanded mode.
        if (lastPercentage_ > kExpandedPercentage && supportsExpandedMode_) {
            expandedMode_ = true;
            updateViewsWithPercentage(kExpandedPercentage, true);
        } else {
            dismiss();
        }
        break;
    default:
        break;
    }
}

// Began is handled here and not passed on, because pinchGesture would replace the stored cell,
// identifier and rectangle and reset the fraction to 0. The later states are shared.
void PUITableViewPinchPreviewController::dismissGesture(PUIPinchGestureRecognizer &recognizer,
                                                        const toolkit::Event &event) {
    if (recognizer.state() == PUIGestureRecognizer::Began) {
        // Closing the fingers continues from where the preview stands.
        const double lo = recognizer.minimumMagnification(), hi = recognizer.maximumMagnification();
        // The inverse of the mapping in pinchGesture. With limits of 1 and 2 and a fraction of 0.9
        // it sets 1.9, so the next change starts from 0.9 without a jump.
        recognizer._setMagnification(lo + (hi - lo) * lastPercentage_);
        return;
    }
    pinchGesture(recognizer, event);
}

// An open preview is closed whichever cell is passed; the new cell is not opened in the same call.
bool PUITableViewPinchPreviewController::toggleExpandedModeForCell(
    const std::shared_ptr<toolkit::TableViewCell> &cell) {
    if (!cell || !supportsExpandedMode_) return false;
    if (expandedMode_) {
        dismiss();
        return true;
    }
    pinchingCell_ = cell;
    auto p = preview();
    currentCellIdentifier_ = p ? p->pinchPreviewControllerUniqueIdentifierForCell(*this, cell) : nullptr;
    cellRect_ = deriveCellRect();
    expandedMode_ = true;
    // A tiny non-zero fraction makes setupViews run and places the views almost on the row. The
    // animation to 0.9 waits for the next main-queue turn, so it has this state to start from.
    toolkit::LayerTransaction::perform([&] { updateViewsWithPercentage(0.01, false); });
    std::weak_ptr<PUITableViewPinchPreviewController> weak =
        std::static_pointer_cast<PUITableViewPinchPreviewController>(shared_from_this());
    foundation::dispatch::mainAsync([weak] {
        // Not when it was closed again before this turn.
        if (auto self = weak.lock(); self && self->expandedMode_)
            self->updateViewsWithPercentage(kExpandedPercentage, true);
    });
    return true;
}

// The order matters. The cell is released first, so that the backdrop may lighten and the views
// are removed at the end; the rectangle is updated while the identifier can still find the row;
// only then is the identifier dropped.
void PUITableViewPinchPreviewController::dismiss() {
    expandedMode_ = false;
    pinchingCell_.reset();
    updateCellRectForDismiss();
    currentCellIdentifier_ = nullptr;
    updateViewsWithPercentage(0, true);
}

void PUITableViewPinchPreviewController::blackoutClicked() {
    dismiss();
}

void PUITableViewPinchPreviewController::updateCellRectForDismiss() {
    Rect r = deriveCellRect();
    // With no row to return to, the preview shrinks onto the last known rectangle.
    if (r.isEmpty() || r == cellRect_) return;
    // A row that moved out of sight is approached from just beyond the nearer
    // edge.
    const double height = view()->bounds().height();
    // In a view 500 high with a row 40 high, y = 900 becomes 520 and y = -300 becomes -60, which
    // keeps the closing movement short.
    r.origin.y = std::min(std::max(r.y(), -20 - r.height()), height + 20);
    cellRect_ = r;
}

// The one entry for a new fraction. Any value but 0 builds the views if they are missing.
void PUITableViewPinchPreviewController::updateViewsWithPercentage(double f, bool animated) {
    if (f != 0) setupViews();
    std::weak_ptr<PUITableViewPinchPreviewController> weak =
        std::static_pointer_cast<PUITableViewPinchPreviewController>(shared_from_this());
    // Reaching 0 with the fingers still down keeps the views, so the pinch can open again without
    // rebuilding them. The cell is checked when the step finishes, not when it starts.
    auto finished = [weak, f] {
        if (auto self = weak.lock(); self && f == 0 && !self->pinchingCell()) self->teardownViews();
    };
    if (animated)
        toolkit::ViewAnimation::animate(
            kAnimationDuration,
            [weak, f] {
                if (auto self = weak.lock()) self->layoutViewsWithPercentage(f);
            },
            [finished](bool) { finished(); }, 0, toolkit::AnimationCurve::EaseOut);
    else {
        layoutViewsWithPercentage(f);
        finished();
    }
    // Holds the target even while an animation is under way, so a resize in the meantime lays out
    // for the final state.
    lastPercentage_ = f;
}

void PUITableViewPinchPreviewController::layoutViewsWithPercentage(double f) {
    if (!viewDidPrepare_) return;
    const Rect bounds = view()->bounds();
    const double H = bounds.height(), y = cellRect_.y(), h = cellRect_.height();

    // The backdrop reaches its full 0.3 at f = 0.5, the shadows reach 1 at f = 0.125.
    double blackout = std::min(0.3, 0.6 * f), shadow = std::min(1.0, 8 * f);
    // While the fingers are on the row the backdrop and shadows never lighten.
    if (pinchingCell()) {
        blackout = std::max(blackout, pinchBlackout_->alpha());
        shadow = std::max(shadow, pinchShadowTop_->alpha());
    }
    pinchBlackout_->setAlpha(blackout);
    pinchShadowTop_->setAlpha(shadow);
    pinchShadowBottom_->setAlpha(pinchShadowTop_->alpha());

    // A and B are the free spaces above and below the row, negative where it sticks out of the
    // view. With H = 500, y = 100 and h = 40, A is 360 and B is 100. E is the full height of the
    // preview, here 460.
    const double A = H - y - h, B = y;
    double E = 0, above = A, below = B;
    if (A < 0 && B < 0) {
        // Taller than the view: nothing to grow into.
    } else if (A < 0) {
        // The row sticks out at the top: it keeps its place and the preview grows downwards only.
        const double g = std::ceil(f * B);
        E = std::ceil(B);
        below = B - g;
    } else if (B < 0) {
        // The row sticks out at the bottom: the container starts at the lower edge and the row is
        // pushed up by g.
        const double g = std::ceil(f * A);
        E = std::ceil(A);
        above = A - g;
        below = 0;
    } else {
        // Space below is used up first, then the row moves up. With the numbers above, f = 0.1
        // gives g = 46 and below = 54; f = 0.9 gives g = 414, so below is 0 and above is 360 - 314
        // = 46.
        const double g = std::ceil(f * (A + B));
        E = std::ceil(A + B);
        if (g > B) {
            above = A - (g - B);
            below = 0;
        } else {
            below = B - g;
        }
    }

    // For a row wholly in view, f = 0 gives exactly the row's rectangle.
    pinchContainer_->setFrame(Rect(0, below, bounds.width(), H - above - below));
    const Rect container = pinchContainer_->bounds();
    pinchCellView_->setFrame(Rect(0, container.height() - h, container.width(), h));
    pinchShadowTop_->setFrame(
        Rect(0, container.height(), container.width(), pinchShadowTop_->frame().height()));
    if (previewViewContainer_) {
        previewViewContainer_->setFrame(Rect(0, 0, container.width(), container.height() - h));
        // Laid out once at its full height, uncovered as the container grows.
        if (previewViewController_)
            previewViewController_->view()->setFrame(
                Rect(0, previewViewContainer_->bounds().height() - E, container.width(), E));
    }
}

// Does nothing when the views exist or the table is in no superview; viewDidPrepare_ then stays as
// it was and layout steps are skipped.
void PUITableViewPinchPreviewController::setupViews() {
    if (viewDidPrepare_) return;
    auto table = tableView();
    auto superview = table ? table->superview() : nullptr;
    if (!superview) return;
    auto self = std::static_pointer_cast<PUITableViewPinchPreviewController>(shared_from_this());
    auto root = view();
    toolkit::ViewAnimation::performWithoutAnimation([&] {
        root->removeFromSuperview();
        root->setFrame(table->frame());
        superview->addSubview(root);
        root->setClipsToBounds(true);
        root->setAutoresizingMask(toolkit::FlexibleSize);

        // Lies under the container and fills the root view, so clicks beside the preview reach it.
        pinchBlackout_ = std::make_shared<toolkit::Control>(root->bounds());
        pinchBlackout_->setBackgroundColor(Qt::black);
        pinchBlackout_->setAlpha(0);
        pinchBlackout_->setAutoresizingMask(toolkit::FlexibleSize);
        pinchBlackout_->addTarget(self, [](foundation::Object &target, toolkit::Control &) {
            static_cast<PUITableViewPinchPreviewController &>(target).blackoutClicked();
        });
        root->addSubview(pinchBlackout_);

        pinchContainer_ = std::make_shared<toolkit::View>(cellRect_);
        pinchContainer_->setBackgroundColor(QColor::fromRgbF(0.92, 0.92, 0.92, 1));
        root->addSubview(pinchContainer_);

        auto cell = pinchingCell();
        auto p = preview();
        // The screen is optional. Without one, the preview container and controller stay null,
        // which the layout and the teardown allow for.
        if (auto screen = p && cell ? p->pinchPreviewControllerViewControllerForCell(*this, cell) : nullptr) {
            previewViewContainer_ = std::make_shared<toolkit::View>(pinchContainer_->bounds());
            previewViewContainer_->setClipsToBounds(true);
            pinchContainer_->addSubview(previewViewContainer_);
            previewViewController_ = screen;
            screen->setParentViewController(contentsController());
            previewViewContainer_->addSubview(screen->view());
            screen->viewWillAppear(false);
            screen->viewDidAppear(false);
        }

        const Rect rowFrame(0, 0, cellRect_.width(), cellRect_.height());
        // A live copy is preferred, then a picture at the host's pixel density, then a blank view.
        // One of them exists in every case, so the layout can use pinchCellView_ unchecked.
        std::shared_ptr<toolkit::TableViewCell> copy = cell ? cell->copyCell() : nullptr;
        if (copy) {
            copy->setSelected(cell->isSelected(), false);
            pinchCellView_ = copy;
        } else {
            if (cell) {
                const double scale = cell->hostView() ? cell->hostView()->devicePixelRatioF() : 1.0;
                pinchCellView_ = rowPictureView(rowFrame, cell->renderToImage(scale), scale);
            } else {
                pinchCellView_ = std::make_shared<toolkit::View>(rowFrame);
            }
        }
        pinchCellView_->setFrame(rowFrame);
        pinchContainer_->addSubview(pinchCellView_);

        const auto top = toolkit::Image::named(QStringLiteral("pinch-frame-top.png"));
        pinchShadowTop_ =
            imageLayerView(Rect(0, rowFrame.maxY(), rowFrame.width(), top ? top->size().height : 12), top);
        pinchShadowTop_->setAlpha(0);
        pinchContainer_->addSubview(pinchShadowTop_);

        // Spans y from -28 to 26, across the container's lower edge. The autoresizing mask keeps
        // it there, so the layout sets no frame for it.
        pinchShadowBottom_ = imageLayerView(Rect(0, -28, rowFrame.width(), 54),
                                            toolkit::Image::named(QStringLiteral("pinch-frame-bottom.png")));
        pinchShadowBottom_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleTopMargin);
        pinchShadowBottom_->setAlpha(0);
        pinchContainer_->addSubview(pinchShadowBottom_);
    });
    // Set last: the frame change above can call liveResize while the views are half built, and the
    // layout step must then return early.
    viewDidPrepare_ = true;
}

void PUITableViewPinchPreviewController::teardownViews() {
    if (!viewDidPrepare_) return;
    if (pinchBlackout_) pinchBlackout_->removeFromSuperview();
    pinchBlackout_.reset();
    if (pinchContainer_) pinchContainer_->removeFromSuperview();
    pinchContainer_.reset();
    pinchCellView_.reset();
    pinchShadowTop_.reset();
    pinchShadowBottom_.reset();
    // Moved out first, so the member is already null while the screen handles its disappearance
    // calls.
    if (auto screen = std::move(previewViewController_)) {
        screen->viewWillDisappear(false);
        screen->viewDidDisappear(false);
        if (screen->isViewLoaded()) screen->view()->removeFromSuperview();
    }
    if (previewViewContainer_) previewViewContainer_->removeFromSuperview();
    previewViewContainer_.reset();
    if (isViewLoaded()) view()->removeFromSuperview();
    viewDidPrepare_ = false;
}

// Ignored while closing or before the preview is expanded. Otherwise the same fraction is applied
// to the new bounds.
void PUITableViewPinchPreviewController::liveResize() {
    if (!expandedMode_) return;
    // A row that has gone keeps its last known place.
    if (const Rect r = deriveCellRect(); !r.isEmpty()) cellRect_ = r;
    // May still be null when setupViews sets the root view's frame. The layout then gives the row
    // its final frame.
    if (pinchCellView_) pinchCellView_->setFrame(Rect(pinchCellView_->frame().origin, cellRect_.size));
    layoutViewsWithPercentage(lastPercentage_);
}
