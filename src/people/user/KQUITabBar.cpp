/*
 * Lays out the tab items, holds the selected index and turns clicks and arrow keys into
 * selections. Both inputs end in mouseUpInTabAtIndex, which moves the highlight through
 * setSelectedIndex and then calls the delegate; setSelectedIndex alone stays silent. Bars are made
 * with create, since the constructor builds the items without attaching them.
 */
#include "KQUITabBar.h"

#include "Event.h"
#include "HostView.h"

#include "KQUITabBarItemView.h"

#include <cmath>

using foundation::Rect;

KQUITabBar::KQUITabBar(int64_t numberOfTabs) : PUIView(Rect()) {
    setBackgroundColor(Qt::transparent);
    setMovesWindowWhenDragged(true);
    for (int64_t i = 0; i < numberOfTabs; ++i) {
        auto item = std::make_shared<KQUITabBarItemView>(Rect());
        item->setTag(i);
        const int64_t n = numberOfTabs;
        // The closure finds the bar through superview, so it holds no pointer to it.
        item->setLayoutClosure([i, n](toolkit::View &v) {
            auto bar = v.superview();
            if (!bar) return Rect();
            return itemFrame(i, n, bar->bounds().width(), bar->bounds().height());
        });
        // Matches the initial selectedIndex_ of 0.
        if (i == 0) item->setHighlighted(true);
        tabViews_.push_back(item);
    }
}

std::shared_ptr<KQUITabBar> KQUITabBar::create(int64_t numberOfTabs) {
    auto bar = std::make_shared<KQUITabBar>(numberOfTabs);
    for (const auto &item : bar->tabViews_)
        bar->addSubview(item);
    return bar;
}

KQUITabBar::~KQUITabBar() {
    for (const auto &item : tabViews_)
        item->removeFromSuperview();
}

Rect KQUITabBar::itemFrame(int64_t i, int64_t n, double W, double H) {
    if (n <= 0) return Rect();
    // A width of 290 with 4 tabs gives 72.5 each: item 1 gets x 73 and width 73.
    const float w = float(W) / float(n);
    const float x = float(i) * w;
    return Rect(double(std::lround(x)), 0, double(std::lround(w)), H);
}

void KQUITabBar::setSelectedIndex(int64_t index) {
    if (index < 0 || size_t(index) >= tabViews_.size() || !tabViews_[size_t(index)]->enabled()) return;
    if (selectedIndex_ >= 0 && size_t(selectedIndex_) < tabViews_.size())
        tabViews_[size_t(selectedIndex_)]->setHighlighted(false);
    tabViews_[size_t(index)]->setHighlighted(true);
    selectedIndex_ = index;
}

void KQUITabBar::mouseUpInTabAtIndex(int64_t index) {
    if (index == selectedIndex_ || index < 0 || size_t(index) >= tabViews_.size()) return;
    if (!tabViews_[size_t(index)]->enabled()) return;
    // The selection is updated first, so the delegate already reads the new index from the bar.
    setSelectedIndex(index);
    if (auto d = delegate()) d->tabBarDidSelectTab(*this, index);
}

bool KQUITabBar::performKeyAction(const toolkit::Event &e) {
    const QString &chars = e.charactersIgnoringModifiers();
    if (chars.isEmpty() || (e.modifierFlags() & toolkit::Event::CommandKeyMask))
        return PUIView::performKeyAction(e);
    const char16_t c = chars.at(0).unicode();
    int step = 0;
    if (c == toolkit::Event::LeftArrowFunctionKey || c == toolkit::Event::UpArrowFunctionKey) step = -1;
    if (c == toolkit::Event::RightArrowFunctionKey || c == toolkit::Event::DownArrowFunctionKey) step = 1;
    if (!step) return PUIView::performKeyAction(e);
    // Keeps the bar alive through the delegate call.
    auto keep = sharedView();
    const auto n = int64_t(tabViews_.size());
    // Disabled tabs are stepped over: from 1 with 2 disabled, the right arrow lands on 3. At
    // either end nothing changes, yet the key counts as handled.
    for (int64_t i = selectedIndex_ + step; i >= 0 && i < n; i += step)
        if (tabViews_[size_t(i)]->enabled()) {
            mouseUpInTabAtIndex(i);
            // The new tab's screen took the keys; they stay with the bar while it is walked.
            if (auto *host = hostView()) host->makeFirstResponder(keep);
            break;
        }
    return true;
}
