/*
 * Builds the bar once, then fills and lays it out from what its delegate answers. reset makes the
 * headings and two equal sets of rows and ends in reloadData, which asks again for the headings'
 * contents and the badges and works out every frame from the top down. One set of rows is on show
 * while the other waits transparent; a change of account swaps them, so that one folds while the
 * other unfolds. The delegate has to be set before reset, since without it neither method does
 * anything.
 */
#include "PMSideBarView.h"

#include "PMSideBarItemView.h"
#include "WindowTrafficLightsView.h"

#include "Button.h"
#include "DrawingContext.h"
#include "Image.h"
#include "LayerTransaction.h"
#include "ScrollView.h"
#include "ViewAnimation.h"
#include "Window.h"

#include <optional>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

// A strip that clears itself and shows one picture over its whole rectangle.
std::shared_ptr<PUIView> makeStrip(const QString &imageName) {
    auto strip = std::make_shared<PUIView>();
    strip->setOpaque(false);
    strip->setMovesWindowWhenDragged(true);
    // The strip isn't opaque, so old pixels are cleared first, or they would show through the
    // picture's transparent parts. The picture is looked up at each drawing; when none has that
    // name the strip stays clear.
    strip->setDrawingClosure([imageName](toolkit::View &view, toolkit::DrawingContext &ctx, const Rect &) {
        ctx.clearRect(view.bounds());
        if (auto image = toolkit::Image::named(imageName)) image->drawInRect(ctx, view.bounds());
    });
    return strip;
}

std::shared_ptr<toolkit::Button> makeButton(const QString &imageName, const Rect &frame) {
    auto button = std::make_shared<toolkit::Button>(frame);
    button->setImage(toolkit::Image::named(imageName));
    return button;
}

} // namespace

std::shared_ptr<PMSideBarView> PMSideBarView::create(const Rect &frame) {
    // Two steps, because setUp calls shared_from_this, which needs a shared_ptr that already owns
    // the bar; inside the constructor there is none yet.
    std::shared_ptr<PMSideBarView> bar(new PMSideBarView(frame));
    bar->setUp();
    return bar;
}

PMSideBarView::PMSideBarView(const Rect &frame) : PUIView(frame) {
    setOpaque(false);
    setMovesWindowWhenDragged(true);
}

PMSideBarView::~PMSideBarView() = default;

void PMSideBarView::setUp() {
    auto self = std::static_pointer_cast<PMSideBarView>(shared_from_this());
    // The buttons belong to the bar and keep their closures, so a strong pointer in them would
    // form a cycle and the bar would never be freed.
    std::weak_ptr<PMSideBarView> weak = self;
    const Rect b = bounds();

    scrollView_ = std::make_shared<toolkit::ScrollView>(Rect(0, 0, kScrollViewWidth, b.height()));
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setMovesWindowWhenDragged(true);
    scrollView_->contentView()->setMovesWindowWhenDragged(true);
    // The tool tips stand right of the bar; the strips cover what scrolls under them.
    scrollView_->setClipsToBounds(false);
    addSubview(scrollView_);

    topStrip_ = makeStrip(QStringLiteral("sidebar-top.png"));
    topStrip_->setFrame(Rect(0, b.height() - kStripHeight, b.width(), kStripHeight));
    trafficLights_ = WindowTrafficLightsView::create(Rect(0, 0, kScrollViewWidth, kStripHeight));
    trafficLights_->setSystemStyle(false);
    trafficLights_->setDelegate(std::weak_ptr<WindowTrafficLightsViewDelegate>(self));
    topStrip_->addSubview(trafficLights_);
    addSubview(topStrip_);

    bottomStrip_ = makeStrip(QStringLiteral("sidebar-bottom.png"));
    bottomStrip_->setFrame(Rect(0, 0, b.width(), kStripHeight));
    composeButton_ = makeButton(QStringLiteral("sidebar-compose.png"), Rect(5, 1, 29, 23));
    composeButton_->addAction([weak](toolkit::Control &sender) {
        if (auto bar = weak.lock()) bar->compose(static_cast<toolkit::Button &>(sender));
    });
    menuButton_ = makeButton(QStringLiteral("sidebar-dropdown.png"), Rect(34, 0, 29, 23));
    menuButton_->addAction([weak](toolkit::Control &sender) {
        if (auto bar = weak.lock()) bar->menu(static_cast<toolkit::Button &>(sender));
    });
    bottomStrip_->addSubview(composeButton_);
    bottomStrip_->addSubview(menuButton_);
    addSubview(bottomStrip_);
}

void PMSideBarView::layoutSubviews() {
    PUIView::layoutSubviews();
    const Rect b = bounds();
    // Filled before its first layout (the main window does so), the bar's scroll
    // was aimed in no height: the scroll view re-aims it at its first real height.
    scrollView_->setFrame(Rect(b.minX(), b.minY(), kScrollViewWidth, b.height()));
    // y grows upwards: a bar 600 high has its top strip at 577 and its bottom strip at 0. Both lie
    // over the scroll view, which takes the full height; kContentPadding makes up for the 46
    // points they cover.
    topStrip_->setFrame(Rect(b.minX(), b.maxY() - kStripHeight, b.width(), kStripHeight));
    bottomStrip_->setFrame(Rect(b.minX(), b.minY(), b.width(), kStripHeight));
}

toolkit::IndexPath PMSideBarView::selectedIndexPath() const {
    auto d = delegate();
    return d ? d->selectedRowInSidebarView(const_cast<PMSideBarView *>(this)) : toolkit::IndexPath();
}

void PMSideBarView::reset() {
    auto d = delegate();
    if (!d) return;
    const int64_t sections = d->numberOfSectionsInSidebarView(this);
    if (sections < 1) return;

    for (const auto *list : {&sectionViews_, &itemViews_, &oldItemViews_})
        for (const auto &v : *list)
            v->removeFromSuperview();
    sectionViews_.clear();
    itemViews_.clear();
    oldItemViews_.clear();

    auto content = scrollView_->contentView();
    const double width = scrollView_->frame().width();
    for (int64_t i = 0; i < sections; ++i) {
        auto heading = std::make_shared<PMSideBarItemView>(Rect(0, 0, width, kHeadingHeight));
        heading->setSectionHeading(true);
        heading->setSection(i);
        sectionViews_.push_back(heading);
        content->addSubview(heading);
    }
    // The rows belong to the first account until reloadData moves them.
    d->selectedRowInSidebarView(this);
    // reloadData compares the selection with this starting state. If the delegate has section 2
    // selected, the fresh rows still count as section 0 and the change is animated.
    sectionViews_.front()->setSectionHeadingSelected(true);

    const int64_t rows = d->sideBarViewNumberOfItemsInSection(this, 0);
    for (int64_t j = 0; j < rows; ++j) {
        // Each row is made twice, with the same icon and title, for the two sets that swap.
        // reloadData sets neither of these on a row and adds no views, so a new number of accounts
        // or rows, or a changed row title, needs reset.
        for (int copy = 0; copy < 2; ++copy) {
            auto row = std::make_shared<PMSideBarItemView>(Rect(0, 0, width, kRowHeight));
            row->setSection(0);
            row->setDelegate(delegate_);
            row->setImageName(d->sidebarViewImageNameForRow(this, j));
            row->setToolTip(d->sidebarViewTitleForRow(this, j));
            if (copy == 0) {
                itemViews_.push_back(row);
            } else {
                row->setAlpha(0);
                oldItemViews_.push_back(row);
            }
            content->addSubview(row);
        }
    }
    reloadData();
}

void PMSideBarView::reloadData() {
    auto d = delegate();
    if (!d) return;
    const toolkit::IndexPath selected = d->selectedRowInSidebarView(this);

    int64_t shownSection = -1;
    // The account on show is read from the rows, which carry the section of their last layout.
    // Without rows the selected heading tells it; -1 stands for neither.
    if (!itemViews_.empty()) {
        shownSection = itemViews_.back()->section();
    } else {
        for (const auto &h : sectionViews_)
            if (h->sectionHeadingSelected()) shownSection = h->section();
    }
    const bool accountChanged = shownSection != selected.section;

    const double width = scrollView_->frame().width();
    // With 2 accounts and 7 rows: 46 + 2 * 68 + 7 * 42 = 476. Only the set on show takes up
    // height.
    const double height = kContentPadding + kHeadingHeight * double(sectionViews_.size()) +
                          kRowHeight * double(itemViews_.size());
    const bool wasEmpty = scrollView_->contentSize().height == 0;
    scrollView_->setContentSize(Size(width, height));
    if (wasEmpty) scrollView_->scrollToTop(true);
    // u is the distance from the content's top to the next free place. It starts under the top
    // strip, and each heading or row takes height - u - its own height as its y.
    double u = kStripHeight;

    // Comes before the loop, which lays out itemViews_: from here on that is the transparent set,
    // and oldItemViews_ holds the rows still on screen.
    if (accountChanged) std::swap(itemViews_, oldItemViews_);

    std::optional<Rect> foldTarget;
    for (size_t index = 0; index < sectionViews_.size(); ++index) {
        const auto &heading = sectionViews_[index];
        const auto s = int64_t(index);
        heading->setImage(d->sidebarViewImageForSection(this, s));
        heading->setToolTip(d->sidebarViewTitleForSection(this, s));
        heading->setBadge(d->sideBarViewBadgeForSection(this, s));
        heading->setDelegate(delegate_);

        const Rect old = heading->frame();
        // In a content 476 high the first heading gets 476 - 23 - 68 = 385. If it is selected, its
        // first row gets 476 - 91 - 42 = 343, and the second heading, pushed down by seven rows,
        // 476 - 385 - 68 = 23, just above the bottom strip.
        const double y = height - u - kHeadingHeight;
        u += kHeadingHeight;
        const bool isSelected = s == selected.section;
        // Tested before the flag is overwritten below: the heading that is losing the selection
        // gives the place the old rows fold into.
        if (!isSelected && heading->sectionHeadingSelected()) foldTarget = Rect(0, y, width, kRowHeight);
        heading->setSectionHeadingSelected(isSelected);

        if (isSelected) {
            for (size_t r = 0; r < itemViews_.size(); ++r) {
                const auto &row = itemViews_[r];
                row->setSection(s);
                row->setHighlight(int64_t(r) == selected.row);
                row->setBadge(d->sideBarViewBadgeForRow(this, int64_t(r)));
                row->setIndexPath(toolkit::IndexPath(s, int64_t(r)));
                const Rect target(0, height - u - kRowHeight, width, kRowHeight);
                u += kRowHeight;
                row->setNeedsDisplay();
                if (!accountChanged) {
                    row->setFrame(target);
                } else {
                    // Unfold from where the heading was.
                    toolkit::LayerTransaction::perform([&] {
                        // The start of the motion, set outside the animation: transparent and at
                        // the heading's old origin, but already 42 high, so that the row moves
                        // without being stretched.
                        row->setAlpha(0);
                        row->setFrame(Rect(old.minX(), old.minY(), old.width(), kRowHeight));
                    });
                    toolkit::ViewAnimation::animate(kAnimationDuration, [&] {
                        row->setFrame(target);
                        row->setAlpha(1);
                    });
                }
            }
            if (accountChanged) {
                // The selected heading just below the top strip (rested within the content).
                const double visible = scrollView_->bounds().height();
                // With 400 points visible and the heading at y = 385 the offset is 400 - 385 - 68
                // - 23 = -76. The heading's top, 453 in the content, then shows at 377, 23 below
                // the visible top.
                scrollView_->setContentOffset(
                    scrollView_->clampedOffset(Point(0, visible - y - kHeadingHeight - kStripHeight)), true,
                    kAnimationDuration);
            }
        }
        const Rect target(0, y, width, kHeadingHeight);
        toolkit::ViewAnimation::animate(kAnimationDuration, [&] { heading->setFrame(target); });
        heading->setNeedsDisplay();
    }

    if (accountChanged) {
        // The old rows fold into their heading's new place, or only fade without one.
        toolkit::ViewAnimation::animate(kAnimationDuration, [&] {
            // After the swap these are the rows of the account being left. They stay in the
            // content, transparent, until the next change of account swaps them back.
            for (const auto &row : oldItemViews_) {
                row->setAlpha(0);
                if (foldTarget) row->setFrame(Rect(0, foldTarget->minY(), foldTarget->width(), kRowHeight));
            }
        });
    }
}

void PMSideBarView::compose(toolkit::Button &sender) {
    if (auto d = delegate()) d->sidebarViewDidClickComposeButton(this, sender);
}

void PMSideBarView::menu(toolkit::Button &sender) {
    if (auto d = delegate()) d->sidebarViewDidClickMenuButton(this, sender);
}

// Each only without a sheet, as the main window's own commands are.
void PMSideBarView::trafficClose(toolkit::Button &) {
    // window() is null while the bar is in no window; the click then does nothing.
    if (auto w = window(); w && !w->attachedSheet()) w->close();
}

void PMSideBarView::trafficMinimize(toolkit::Button &) {
    if (auto w = window(); w && !w->attachedSheet()) w->miniaturize();
}

void PMSideBarView::trafficZoom(toolkit::Button &) {
    if (auto w = window(); w && !w->attachedSheet()) w->zoom();
}
