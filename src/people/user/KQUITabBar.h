#pragma once

// A bar of icon tabs of equal width; the selected one is highlighted. Draws
// nothing itself.

#include "KQUITabBarDelegate.h"
#include "PUIView.h"

#include <memory>
#include <vector>

class KQUITabBarItemView;

class KQUITabBar : public PUIView {
public:
    explicit KQUITabBar(int64_t numberOfTabs);
    static std::shared_ptr<KQUITabBar> create(int64_t numberOfTabs);
    ~KQUITabBar() override;

    const std::vector<std::shared_ptr<KQUITabBarItemView>> &tabViews() const { return tabViews_; }
    int64_t selectedIndex() const { return selectedIndex_; }
    // Only to an enabled item.
    void setSelectedIndex(int64_t index);
    std::shared_ptr<KQUITabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<KQUITabBarDelegate> &d) { delegate_ = d; }
    // Ignored for the selected or a disabled item; otherwise selects and tells the delegate.
    void mouseUpInTabAtIndex(int64_t index);

    // Keys: a stop of the window's Tab order; the arrows move to the next enabled tab
    // (the keys stay with the bar), Space or Return on it changes nothing more.
    bool canBecomeKeyView() const override { return !tabViews_.empty() && !isHidden(); }
    bool acceptsFirstResponder() const override { return canBecomeKeyView(); }
    bool acceptsFirstResponderOnClick() const override { return false; }
    bool drawsKeyFocusRing() const override { return true; }
    bool performKeyAction(const toolkit::Event &e) override;

    // Item i of n in a bar of width W and height H, in single precision, halves away from zero.
    static foundation::Rect itemFrame(int64_t i, int64_t n, double W, double H);

private:
    std::vector<std::shared_ptr<KQUITabBarItemView>> tabViews_;
    int64_t selectedIndex_ = 0;
    std::weak_ptr<KQUITabBarDelegate> delegate_;
};
