#pragma once

// One icon tab: the icon from the bar's delegate, etched and tinted blue when
// selected, darker while pressed, grey otherwise. A press that was dragged
// selects nothing, even when released on the tab.

#include "PUIView.h"

class KQUITabBar;

class KQUITabBarItemView : public PUIView {
public:
    explicit KQUITabBarItemView(const foundation::Rect &frame = foundation::Rect());

    std::shared_ptr<KQUITabBar> tabBar() const;
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool didDrag() const { return didDrag_; }
    // Pressed look: a press held inside, enabled and not dragged.
    bool pressed() const;

    void windowKeyStateChanged(bool isKey) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    bool highlighted_ = false;
    bool enabled_ = true;
    bool didDrag_ = false;
};
