/*
 * Lays out a searchable list screen: the table at the bottom, an optional toolbar strip at the top
 * and a find bar that slides out between them. viewDidLoad builds the parts, viewWillAppear
 * rebuilds the edge fades and refits the table, and startFind and endFind move the bar. All of
 * them size the table through tableViewFrame, which reads flags.findViewVisible, so that flag has
 * to change before the table is resized. Text changes drive flags.findMode and the filter hooks
 * separately from the bar's visibility.
 */
#include "PMSearchableTableViewController.h"

#include "ClassRegistry.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "KeyedArchiver.h"
#include "LayerTransaction.h"
#include "PUIColumnContainer.h"
#include "PUITableViewAdditions.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "ViewAnimation.h"

#include <cmath>

using foundation::EdgeInsets;
using foundation::Point;
using foundation::Rect;
using toolkit::View;

namespace {
const foundation::ClassRegistration<PMSearchableTableViewController> reg("PMSearchableTableViewController");
const QString kShowsToolbarKey = QStringLiteral("shows_toolbar");

// A vertical gradient over the whole rectangle: `top` at its top edge, `bottom` at its bottom edge.
void fillVertical(toolkit::DrawingContext &ctx, const Rect &r, const QColor &top, const QColor &bottom) {
    ctx.save();
    ctx.clipToRect(r);
    // The y axis points up, so maxY is the top edge and the gradient runs downwards from it.
    ctx.drawLinearGradient(top, bottom, Point(r.x(), r.maxY()), Point(r.x(), r.minY()));
    ctx.restore();
}
} // namespace

// The copy shares no views with the source. It takes the toolbar answer as it is now, not the bare
// field, and the scroll position from the live table, or the still pending offset when the source
// has not built its table.
PMSearchableTableViewController::PMSearchableTableViewController(const PMSearchableTableViewController &other)
    : PUIViewController(other), toolkit::TableViewDelegate(other), toolkit::TableViewDataSource(other),
      toolkit::TextFieldDelegate(other), showsToolbar_(other.showsToolbar()),
      supportsSearching_(other.supportsSearching_),
      initialContentOffset_(other.tableView_ ? other.tableView_->contentOffset()
                                             : other.initialContentOffset_) {}

PMSearchableTableViewController::~PMSearchableTableViewController() {
    // The views may be held by their superview as well, so they are taken out of it here rather
    // than just released.
    if (tableView_) tableView_->removeFromSuperview();
    if (topFadeView_) topFadeView_->removeFromSuperview();
    if (bottomFadeView_) bottomFadeView_->removeFromSuperview();
}

std::shared_ptr<PMSearchableTableViewController> PMSearchableTableViewController::sharedSelf() {
    return std::dynamic_pointer_cast<PMSearchableTableViewController>(shared_from_this());
}

std::shared_ptr<KQPullToRefreshTableView> PMSearchableTableViewController::makeTableView(const Rect &frame,
                                                                                         int style) const {
    return std::make_shared<KQPullToRefreshTableView>(frame, style);
}

bool PMSearchableTableViewController::showsToolbar() const {
    auto column = columnViewController();
    auto parent = parentViewController();
    // Only a screen directly inside its column shows a toolbar.
    auto columnController = std::dynamic_pointer_cast<toolkit::ViewController>(column);
    // The column and the parent are compared as the same base type, so that equality means the
    // same object. A screen nested in another controller fails this even if showsToolbar_ is set.
    if (!column || !parent || columnController != parent) return false;
    return column->needsToolbar() || showsToolbar_;
}

Rect PMSearchableTableViewController::tableViewFrame() const {
    const Rect b = const_cast<PMSearchableTableViewController *>(this)->view()->bounds();
    // The origin stays at the bottom, so the height taken off leaves room at the top. In a view
    // 480 high with a toolbar of 40 and a find bar of 35 the table gets 405, or 440 with the bar
    // closed.
    double h = b.height() - toolbarViewHeight();
    if (flags.findViewVisible) h -= findViewHeight();
    return Rect(b.x(), b.y(), b.width(), h);
}

// Without a loaded view or a host the answer is false, while bleedsToBottomOfWindow answers true
// then; viewWillAppear thus falls back to the dark top fade and no bottom fade.
bool PMSearchableTableViewController::bleedsToTopOfWindow() const {
    if (!isViewLoaded()) return false;
    auto v = const_cast<PMSearchableTableViewController *>(this)->view();
    auto *host = v->hostView();
    if (!host) return false;
    const Rect inHost = v->convertRectToView(v->bounds(), nullptr);
    // The edges must match exactly. A toolbar counts as covering the top, so a screen with one
    // does not bleed even when it touches the window's top.
    return inHost.maxY() == double(host->height()) && !(toolbarViewHeight() > 0);
}

bool PMSearchableTableViewController::bleedsToBottomOfWindow() const {
    if (!isViewLoaded()) return true;
    auto v = const_cast<PMSearchableTableViewController *>(this)->view();
    if (!v->hostView()) return true;
    return v->convertRectToView(v->bounds(), nullptr).minY() == 0;
}

void PMSearchableTableViewController::viewDidLoad() {
    PUIViewController::viewDidLoad();
    auto self = sharedSelf();
    auto v = view();

    tableView_ = makeTableView(tableViewFrame(), tableViewStyle());
    tableView_->setDelegate(std::static_pointer_cast<toolkit::TableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<toolkit::TableViewDataSource>(self));
    // Without a delegate the table makes no header, so screens that cannot refresh have no
    // pull-down view at all.
    if (canPullToRefresh())
        tableView_->setPullDownViewDelegate(std::static_pointer_cast<KQPullDownViewDelegate>(self));
    v->addSubview(tableView_);

    // Built here but not added to the view; startFind does that. The 100 by 100 frame is only a
    // placeholder until then.
    findView_ = std::make_shared<View>(Rect(0, 0, 100, 100));
    findView_->setOpaque(true);
    findView_->setDrawingClosure([](View &bar, toolkit::DrawingContext &ctx, const Rect &) {
        const Rect b = bar.bounds();
        fillVertical(ctx, b, QColor(237, 237, 237), QColor(217, 217, 217));
        ctx.fillRect(Rect(0, 0, b.width(), 1), QColor(130, 130, 130));
    });

    textField_ = std::make_shared<toolkit::TextField>(Rect(0, 0, 100, 100));
    textField_->setOpaque(false);
    textField_->setShowsClearButton(true);
    textField_->setDrawsSearchFieldFrame(true);
    textField_->setContentInsets(EdgeInsets(5, 10, 5, 11));
    textField_->setFont(
        toolkit::Font::named(QStringLiteral("HelveticaNeue"), 13).value_or(toolkit::Font::systemFont(13)));
    textField_->setTextColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    textField_->setDelegate(std::static_pointer_cast<toolkit::TextFieldDelegate>(self));
    // The field follows the bar, 10 in from each side and 5 from top and bottom: a bar of 320 by
    // 35 gives a field of 300 by 25.
    textField_->setLayoutClosure([](View &field) {
        auto bar = field.superview();
        const Rect b = bar ? bar->bounds() : Rect();
        return Rect(b.x() + 10, b.y() + 5, b.width() - 20, b.height() - 10);
    });
    findView_->addSubview(textField_);

    setupToolBar();

    const Point offset = initialContentOffset_;
    if (appliesInitialContentOffsetWhenViewDidLoad() && offset.y != 0) {
        // The rows have to be loaded first, so the table has a content size for the offset to
        // refer to.
        tableView_->reloadData();
        tableView_->setContentOffset(offset, false); // a non-finite offset is ignored
    }
    supportsSearching_ = true;
}

void PMSearchableTableViewController::setupToolBar() {
    const double h = toolbarViewHeight();
    // With no toolbar height toolbar_ stays null, which is why its other uses test it.
    if (!(h > 0)) return;
    toolbar_ = std::make_shared<PUIToolbarView>(Rect());
    // The height is captured once at load; the closure then pins the bar to the top of its
    // superview at whatever size that has.
    toolbar_->setLayoutClosure([h](View &bar) {
        auto sup = bar.superview();
        const Rect b = sup ? sup->bounds() : Rect();
        return Rect(0, b.height() - h, b.width(), h);
    });
    toolbar_->setDelegate(std::static_pointer_cast<PUIToolbarDelegate>(sharedSelf()));
    view()->addSubview(toolbar_);
}

void PMSearchableTableViewController::viewWillAppear(bool animated) {
    auto v = view();
    const Rect b = v->bounds();
    const double W = b.width(), H = b.height(), t = toolbarViewHeight();

    // The fades are made anew on each appearance, because their height, colour and mouse behaviour
    // depend on where the view lies in the window now.
    if (topFadeView_) topFadeView_->removeFromSuperview();
    const bool bleeds = bleedsToTopOfWindow();
    const double h = bleeds ? 8 : 5;
    const QColor a = bleeds ? QColor::fromRgbF(1, 1, 1, 0.6) : QColor::fromRgbF(0, 0, 0, 0.1);
    QColor clearA = a;
    // Same colour at zero opacity, so only the opacity changes along the gradient.
    clearA.setAlphaF(0);
    // Lies just under the toolbar, over the table's top. At H = 480 a toolbar of 40 puts a fade of
    // 5 at y = 435; when bleeding, with no toolbar, a fade of 8 starts at 472.
    topFadeView_ = std::make_shared<View>(Rect(0, H - h - t, W, h));
    topFadeView_->setDrawingClosure([a, clearA](View &fade, toolkit::DrawingContext &ctx, const Rect &dirty) {
        ctx.clearRect(dirty);
        fillVertical(ctx, fade.bounds(), a, clearA);
    });
    topFadeView_->setBackgroundColor(Qt::transparent);
    topFadeView_->setMovesWindowWhenDragged(bleeds);
    // Only a fade at the window's top takes the mouse, to drag the window; otherwise events must
    // reach the rows beneath.
    topFadeView_->setUserInteractionEnabled(bleeds);
    // The flexible bottom margin keeps the fade at the top edge when the view's height changes.
    topFadeView_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
    v->addSubview(topFadeView_);

    if (bottomFadeView_) bottomFadeView_->removeFromSuperview();
    // Cleared as well as removed, since no new one is made when the view reaches the window's
    // bottom.
    bottomFadeView_.reset();
    const bool bottom = bleedsToBottomOfWindow();
    if (!bottom) {
        bottomFadeView_ = std::make_shared<View>(Rect(0, 0, W, 5));
        bottomFadeView_->setDrawingClosure([](View &fade, toolkit::DrawingContext &ctx, const Rect &dirty) {
            ctx.clearRect(dirty);
            fillVertical(ctx, fade.bounds(), QColor(0, 0, 0, 0), QColor::fromRgbF(0, 0, 0, 0.1));
        });
        bottomFadeView_->setBackgroundColor(Qt::transparent);
        bottomFadeView_->setUserInteractionEnabled(false);
        bottomFadeView_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleTopMargin);
        v->addSubview(bottomFadeView_);
    }

    // The view may have been resized since viewDidLoad, so the table's frame is computed again.
    tableView_->setFrame(tableViewFrame());
    tableView_->setScrollIndicatorInsets(EdgeInsets(0, 0, bottom ? 12 : 0, 0));

    if (toolbar_) {
        auto item = toolbar_->toolbarItem();
        item->setTitle(title());
        item->setHidesBackButton(isRootViewController());
    }
}

// Focus goes to the table so that keys work on the rows; the controller takes it itself only if
// there is no hosted table or the table refuses.
bool PMSearchableTableViewController::becomeFirstResponder() {
    auto table = tableView_;
    auto *host = table ? table->hostView() : nullptr;
    if (host && host->makeFirstResponder(table)) return true;
    return PUIViewController::becomeFirstResponder();
}

bool PMSearchableTableViewController::performKeyAction(const toolkit::Event &e) {
    const uint64_t flagsOfKey = e.modifierFlags() & toolkit::Event::DeviceIndependentModifierFlagsMask;
    // Device-dependent bits are masked off first, and the equality then demands Command alone:
    // with Shift held too, the event goes on to the base class.
    if (flagsOfKey == toolkit::Event::CommandKeyMask && e.keyCode() == 3 && supportsSearching()) {
        startFind();
        return true;
    }
    return PUIViewController::performKeyAction(e);
}

void PMSearchableTableViewController::startFind() {
    if (!isViewLoaded()) return;
    auto v = view();
    // A bar already in this view is left alone, so a repeated call neither restarts the slide nor
    // moves the focus.
    if (findView_->superview() == v) return;
    const double f = findViewHeight(), t = toolbarViewHeight();
    const double W = v->bounds().width(), H = v->bounds().height(), y0 = H - t;
    toolkit::LayerTransaction::perform([&] {
        v->addSubview(findView_);
        // The bar was added last and would cover the toolbar, so the toolbar is raised for the bar
        // to slide out from behind it.
        if (toolbar_) v->bringSubviewToFront(*toolbar_);
        findView_->setFrame(Rect(0, y0, W, f)); // behind the toolbar, just above the table
    });
    // Set before the animation, because tableViewFrame subtracts the bar's height only while this
    // is true.
    flags.findViewVisible = true;
    if (auto *host = v->hostView()) host->makeFirstResponder(textField_);
    std::weak_ptr<PMSearchableTableViewController> weak = sharedSelf();
    toolkit::ViewAnimation::animate(
        kFindAnimationDuration,
        [&] {
            // With H = 480, a toolbar of 40 and a bar of 35, the bar moves from y = 440 to 405
            // while the table shrinks to 405, so the two stay edge to edge.
            findView_->setFrame(Rect(0, y0 - f, W, f));
            tableView_->setFrame(tableViewFrame());
        },
        [weak, f, t](bool) {
            auto self = weak.lock();
            // endFind may have run during the slide; a layout closure set now would hold the
            // closing bar in its open place.
            if (!self || !self->flags.findViewVisible) return;
            self->findView_->setLayoutClosure([f, t](View &bar) {
                auto sup = bar.superview();
                const Rect b = sup ? sup->bounds() : Rect();
                return Rect(0, b.height() - f - t, b.width(), f);
            });
        });
}

// Slides the bar back behind the toolbar and gives the table its height again. The text and
// flags.findMode are not touched here; textViewDidChange handles those.
void PMSearchableTableViewController::endFind() {
    if (!isViewLoaded()) return;
    flags.findViewVisible = false;
    // The closure from startFind pins the bar to its open position and would work against the
    // slide, so it goes first.
    findView_->setLayoutClosure({});
    auto v = view();
    const double f = findViewHeight(), t = toolbarViewHeight();
    const double W = v->bounds().width(), H = v->bounds().height();
    std::weak_ptr<PMSearchableTableViewController> weak = sharedSelf();
    toolkit::ViewAnimation::animate(
        kFindAnimationDuration,
        [&] {
            findView_->setFrame(Rect(0, H - t, W, f));
            tableView_->setFrame(tableViewFrame());
        },
        [weak](bool) {
            auto self = weak.lock();
            // A find bar opened again meanwhile stays.
            if (self && !self->flags.findViewVisible) self->findView_->removeFromSuperview();
        });
}

void PMSearchableTableViewController::toolbarViewDidPressBackButton(PUIToolbarView &, toolkit::Control &) {
    popBack();
}

EdgeInsets PMSearchableTableViewController::contentInsetsForToolbarView(PUIToolbarView &) {
    auto column = columnViewController();
    return column ? column->toolbarContentInsets() : EdgeInsets();
}

void PMSearchableTableViewController::textViewDidChange(toolkit::TextField &field) {
    const QString text = field.text();
    if (!text.isEmpty()) {
        flags.findMode = true;
        filterItemsWithQuery(text);
    } else if (flags.findMode) {
        flags.findMode = false;
        didExitFindMode();
    }
    // Reloads in both cases, after the filter or exit hook has had its chance to change the rows.
    if (tableView_) PUITableViewAdditions::reloadAndKeepInTop(*tableView_);
}

bool PMSearchableTableViewController::textFieldShouldClear(toolkit::TextField &field) {
    endFind();
    if (!field.text().isEmpty() && tableView_) PUITableViewAdditions::reloadAndKeepInTop(*tableView_);
    // True lets the field empty itself after the bar has started to close.
    return true;
}

bool PMSearchableTableViewController::textFieldShouldReturn(toolkit::TextField &field) {
    // Return on a query is passed to the hook and leaves the bar open; on an empty field it closes
    // the bar.
    if (!field.text().isEmpty())
        didHitReturnButtonInFindMode();
    else
        endFind();
    return false;
}

std::shared_ptr<toolkit::ViewController> PMSearchableTableViewController::copy() const {
    // Makes exactly this class, so a subclass that wants copies of its own type has to override
    // this.
    return std::make_shared<PMSearchableTableViewController>(*this);
}

void PMSearchableTableViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PUIViewController::encodeWithCoder(coder);
    // Stores the effective answer, like the copy constructor: a screen whose column needs a
    // toolbar is archived as true even if showsToolbar_ is false.
    coder.encodeBool(showsToolbar(), kShowsToolbarKey);
}

foundation::ObjectRef PMSearchableTableViewController::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                                     foundation::ObjectRef self) {
    self = PUIViewController::initWithCoder(coder, self);
    // Sets only the field; showsToolbar() still demands that the restored screen sits directly in
    // its column.
    showsToolbar_ = coder.decodeBool(kShowsToolbarKey);
    return self;
}
