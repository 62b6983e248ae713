#pragma once

// The emoticon picker shown in the compose window's popover: a 330 x 180 panel
// with a scrolling grid of emoticons, ten to a row in 32-point cells, above a
// 32-point tab bar switching between the recently used emoticons and the three
// groups of the catalogue. A click records the emoticon as recent and tells the
// delegate. The tab bar's shadow over the grid is drawn (the toolkit has no
// layer shadows): strong while more emoticons lie below, faint at the end.

#include "PUIEmoticonPickerDelegate.h"
#include "ScrollViewDelegate.h"
#include "ViewController.h"

#include <memory>
#include <vector>

class PUIEmoticonView;
class PliroEmoticonManager;

namespace toolkit {
class Button;
class ScrollView;
class View;
} // namespace toolkit

class PUIEmoticonPickerViewController : public toolkit::ViewController, public toolkit::ScrollViewDelegate {
public:
    static constexpr double kWidth = 330;
    static constexpr double kHeight = 180;
    static constexpr double kTabbarHeight = 32;
    static constexpr double kCell = 32;
    static constexpr int kColumns = 10;
    static constexpr int64_t kRecentTag = 999;
    static constexpr int64_t kGroupTagBase = 1000;

    static std::shared_ptr<PUIEmoticonPickerViewController> create();
    QString className() const override { return QStringLiteral("PUIEmoticonPickerViewController"); }

    std::shared_ptr<PUIEmoticonPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PUIEmoticonPickerDelegate> d) { delegate_ = std::move(d); }
    // The catalogue shown (the shared one unless set).
    std::shared_ptr<PliroEmoticonManager> emoticonManager() const;
    void setEmoticonManager(std::shared_ptr<PliroEmoticonManager> m) { manager_ = std::move(m); }
    const std::shared_ptr<toolkit::View> &rootView() const { return rootView_; }
    const std::shared_ptr<toolkit::ScrollView> &scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<PUIEmoticonView>> &emoticonViews() const { return emoticonViews_; }
    const std::shared_ptr<toolkit::View> &tabbarView() const { return tabbarView_; }
    int64_t selectedGroup() const { return selectedGroup_; }
    // The opacity of the tab bar's shadow (0.1 to 0.4).
    double tabbarShadowOpacity() const { return shadowOpacity_; }
    std::shared_ptr<toolkit::Button> tabWithTag(int64_t tag) const;

    void loadView() override;
    void reloadData();
    void groupButtonPressed(int64_t tag);
    void emoticonViewPressed(PUIEmoticonView &view);
    void updateTabbarShadow();
    void scrollViewDidScroll(toolkit::ScrollView &scrollView) override;

private:
    PUIEmoticonPickerViewController() = default;

    std::weak_ptr<PUIEmoticonPickerDelegate> delegate_;
    std::shared_ptr<PliroEmoticonManager> manager_;
    std::shared_ptr<toolkit::View> rootView_;
    std::shared_ptr<toolkit::ScrollView> scrollView_;
    std::vector<std::shared_ptr<PUIEmoticonView>> emoticonViews_;
    std::shared_ptr<toolkit::View> tabbarView_;
    std::shared_ptr<toolkit::View> shadowView_;
    int64_t selectedGroup_ = 0;
    double shadowOpacity_ = 0.1;
};
