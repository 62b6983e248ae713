#pragma once

// The strip at the left of the main window: the window's own traffic lights
// in a strip at the top, one heading per account (its avatar) and under the
// selected account's heading that account's rows, in a scroll view 68 points
// wide, and a compose and a menu button in a strip at the bottom. Everything
// shown and every click goes through the delegate. Changing the account folds
// the old rows into their heading and unfolds the new ones, in 0.3 s.
// Dragging any part of it moves the window. Main thread only.

#include "PMSidebarViewDelegate.h"
#include "PUIView.h"
#include "WindowTrafficLightsViewDelegate.h"

#include "IndexPath.h"

#include <memory>
#include <vector>

namespace toolkit {
class Button;
class ScrollView;
} // namespace toolkit

class PMSideBarItemView;
class WindowTrafficLightsView;

class PMSideBarView : public PUIView, public WindowTrafficLightsViewDelegate {
public:
    static constexpr double kScrollViewWidth = 68;
    static constexpr double kStripHeight = 23;
    static constexpr double kHeadingHeight = 68;
    static constexpr double kRowHeight = 42;
    // Content height without headings and rows: the two strips.
    static constexpr double kContentPadding = 46;
    static constexpr double kAnimationDuration = 0.3;

    // The bar and its parts (the strips follow the bar's size).
    static std::shared_ptr<PMSideBarView> create(const foundation::Rect &frame);
    ~PMSideBarView() override;

    std::shared_ptr<PMSidebarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PMSidebarViewDelegate> d) { delegate_ = std::move(d); }

    // Rebuilds every heading and row from the delegate, then reloadData.
    // Nothing without a delegate or with no sections.
    void reset();
    // Contents, badges, selection and layout; a change of account animates.
    void reloadData();
    // The delegate's selection ((0, 0) without one).
    toolkit::IndexPath selectedIndexPath() const;

    // The buttons' actions: tell the delegate.
    void compose(toolkit::Button &sender);
    void menu(toolkit::Button &sender);
    // WindowTrafficLightsViewDelegate: the window's close, minimize and zoom
    // (nothing while a sheet is attached).
    void trafficClose(toolkit::Button &button) override;
    void trafficMinimize(toolkit::Button &button) override;
    void trafficZoom(toolkit::Button &button) override;

    const std::shared_ptr<toolkit::ScrollView> &scrollView() const { return scrollView_; }
    const std::shared_ptr<PUIView> &topStrip() const { return topStrip_; }
    const std::shared_ptr<PUIView> &bottomStrip() const { return bottomStrip_; }
    const std::shared_ptr<WindowTrafficLightsView> &trafficLights() const { return trafficLights_; }
    const std::shared_ptr<toolkit::Button> &composeButton() const { return composeButton_; }
    const std::shared_ptr<toolkit::Button> &menuButton() const { return menuButton_; }
    // One heading per section, in order.
    const std::vector<std::shared_ptr<PMSideBarItemView>> &sectionViews() const { return sectionViews_; }
    // The rows shown under the selected heading.
    const std::vector<std::shared_ptr<PMSideBarItemView>> &itemViews() const { return itemViews_; }
    // The second set of rows, transparent once a fold has ended; the sets swap at
    // every change of account.
    const std::vector<std::shared_ptr<PMSideBarItemView>> &oldItemViews() const { return oldItemViews_; }

    void layoutSubviews() override;

private:
    explicit PMSideBarView(const foundation::Rect &frame);
    void setUp();

    std::weak_ptr<PMSidebarViewDelegate> delegate_;
    std::shared_ptr<toolkit::ScrollView> scrollView_;
    std::shared_ptr<PUIView> topStrip_, bottomStrip_;
    std::shared_ptr<WindowTrafficLightsView> trafficLights_;
    std::shared_ptr<toolkit::Button> composeButton_, menuButton_;
    std::vector<std::shared_ptr<PMSideBarItemView>> sectionViews_, itemViews_, oldItemViews_;
};
